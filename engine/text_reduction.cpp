#include "engine/text_reduction.h"

namespace {

bool IsWhiteSpace(unsigned char c) { return c >= 1 && c <= 32; }

// Only "&nbsp;" is decoded: a blank, after which white space adds no other. Every other
// entity, "&lt;" and "&gt;" included, stays as written, so that a reduced field never
// holds markup that a page only showed as text, and a blank after it is kept.
void AppendEntity(std::string& out, const std::string& name, bool& after_blank) {
  if (name == "nbsp") {
    out += ' ';
    after_blank = true;
    return;
  }
  out += '&';
  out += name;
  out += ';';
  after_blank = false;
}

}  // namespace

std::string ReduceHtml(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  std::string entity;
  bool in_tag = false;
  bool in_entity = false;
  bool after_blank = true;  // leading white space produces nothing

  // The order of the tests matters: "<" and "&" act everywhere, an entity closes inside
  // a tag, and white space is never part of a tag or an entity name.
  for (const char ch : html) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '<') {
      in_tag = true;
    } else if (c == '&') {
      in_entity = true;
      entity.clear();
    } else if (in_tag && c == '>') {
      in_tag = false;
    } else if (in_entity && c == ';') {
      AppendEntity(out, entity, after_blank);
      in_entity = false;
    } else if (IsWhiteSpace(c)) {
      if (!after_blank) out += ' ';
      after_blank = true;
    } else if (in_entity) {
      entity += ch;
    } else if (!in_tag) {
      out += ch;
      after_blank = false;
    }
  }
  if (in_entity) {
    out += '&';
    out += entity;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}
