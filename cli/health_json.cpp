/*
 * Writes a site's health as members of a JSON object that the caller has already begun and must
 * end itself. The stored values and the history are written on each call, the last outcome and
 * reason only on request.
 */
#include "cli/health_json.h"

namespace {

// A moment of 0 means there is none and becomes null, so readers don't take it for 1970.
void Moment(JsonWriter& json, std::int64_t moment) {
  if (moment == 0) {
    json.Null();
  } else {
    json.Number(moment);
  }
}

}  // namespace

void PutHealthJson(JsonWriter& json, const SiteHealth& health, bool with_last) {
  if (with_last) {
    const HealthEntry* last = health.Last();
    json.Key(kLastOutcomeKey);
    // Without a last entry both keys are still written, as null.
    if (last != nullptr) {
      json.String(OutcomeWord(last->Outcome));
    } else {
      json.Null();
    }
    json.Key(kLastReasonKey);
    if (last != nullptr) {
      json.String(last->Reason);
    } else {
      json.Null();
    }
  }
  json.Key(kLastOkKey);
  Moment(json, health.LastOk);
  json.Key(kFailingSinceKey);
  Moment(json, health.FailingSince);
  json.Key(kStreakKey).Number(health.Streak);
  json.Key(kHistoryKey).BeginArray();
  for (const HealthEntry& entry : health.History) {
    json.BeginObject()
        .Key(kEntryTimeKey).Number(entry.When)
        .Key(kEntryOutcomeKey).String(OutcomeWord(entry.Outcome))
        .Key(kEntryReasonKey).String(entry.Reason)
        .Key(kEntryHeadlinesKey).Number(entry.Headlines)
        .Key(kEntryNewKey).Number(entry.NewHeadlines)
        .EndObject();
  }
  json.EndArray();
}
