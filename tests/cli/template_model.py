"""A plain Python reading of the headline engine's text rules, kept apart from the C++ so
that the two can be compared from outside: text reduction, page template matching and the
reference templates of headlines and News. Everything works on bytes."""

LT, GT, AMP, SEMI, PERCENT, BLANK = b"<"[0], b">"[0], b"&"[0], b";"[0], b"%"[0], b" "[0]

# The only entity decoded. "&lt;" and "&gt;" stay as written, so a reduced field never
# holds markup.
NBSP = b"nbsp"


def is_white(c):
    # Bytes 128 to 255 are text here, so letters of other alphabets survive.
    return 1 <= c <= 32


def ReduceHtml(text):
    in_tag = False
    in_entity = False
    after_blank = True
    name = bytearray()
    result = bytearray()
    for c in text:
        if c == LT:
            in_tag = True
        elif c == AMP:
            in_entity = True
            name = bytearray()
        elif in_tag and c == GT:
            in_tag = False
        elif in_entity and c == SEMI:
            if name == NBSP:
                # Always a blank of its own; white space after it adds none.
                result.append(BLANK)
                after_blank = True
            else:
                result += b"&" + name + b";"
                after_blank = False
            in_entity = False
        elif is_white(c):
            if not after_blank:
                result.append(BLANK)
            after_blank = True
        elif in_entity:
            name.append(c)
        elif in_tag:
            pass
        else:
            result.append(c)
            after_blank = False
    if in_entity:
        result += b"&" + name
    if result.endswith(b" "):
        del result[-1]
    return bytes(result)


END = "end"


def _read_piece(template, position):
    """Returns (piece, directive, next position). Only "%i" and "%s" are directives, and a
    marker as the last character ends the template; a marker before anything else is
    literal text together with that character ("%%i" is the text "%%i")."""
    at = position
    while at < len(template):
        if template[at] == PERCENT:
            if at + 1 == len(template):
                return template[position:at], END, at + 2
            letter = template[at + 1:at + 2]
            if letter in (b"i", b"s"):
                return template[position:at], letter.decode(), at + 2
            at += 2
            continue
        at += 1
    return template[position:], END, len(template) + 2


def MatchFields(page, template):
    text_position = 0
    template_position = 0
    previous = "s"
    fields = []
    while True:
        governing = previous
        if governing == END:
            break
        piece, directive, template_position = _read_piece(template, template_position)
        if text_position >= len(page):
            occurrence = text_position
        elif not piece:
            occurrence = text_position
        else:
            found = page.find(piece, text_position)
            occurrence = len(page) if found < 0 else found
        if directive == END and not piece:
            occurrence = len(page)
        span = page[text_position:occurrence] if text_position < len(page) else b""
        text_position = (occurrence + len(piece)) & 0xFFFFFFFF
        previous = directive
        if governing == "i":
            fields.append(span)
    return fields


def is_digit(c):
    return 48 <= c <= 57


def _int32(value):
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value & 0x80000000 else value


def CompileReferenceTemplate(template):
    """Returns tokens: ("literal", bytes), ("raw", number) or ("reduced", number)."""
    tokens = []
    literal = bytearray()

    def flush():
        if literal:
            tokens.append(("literal", bytes(literal)))
            literal.clear()

    n = len(template)
    i = 0
    while i < n:
        c = template[i]
        if c != PERCENT:
            literal.append(c)
            i += 1
            continue
        if i + 1 >= n:
            i += 1
            continue
        following = template[i + 1]
        if following == PERCENT:
            literal.append(PERCENT)
            i += 2
            continue
        reduced = following == b"n"[0]
        j = i + 2 if reduced else i + 1
        if j >= n:
            i = j
            continue
        if not is_digit(template[j]):
            i = j + 1
            continue
        number = 0
        # The last character can only close a reference, never be one of its digits.
        while j < n - 1 and is_digit(template[j]):
            number = _int32(number * 10 + template[j] - 48)
            j += 1
        i = j + 1  # the closing character, whatever it is
        if number != 0:
            flush()
            tokens.append(("reduced" if reduced else "raw", number))
    flush()
    return tokens


def _field_text(kind, field):
    return ReduceHtml(field) if kind == "reduced" else field


def BuildHeadlines(headline_template, fields):
    tokens = CompileReferenceTemplate(headline_template)
    headlines = []
    if not fields:
        return headlines
    base = 0
    while True:
        text = bytearray()
        failed = False
        high_water = base
        for kind, value in tokens:
            if kind == "literal":
                text += value
                continue
            index = base + value - 1
            if index < 0 or index >= len(fields) or not fields[index]:
                failed = True
            else:
                text += _field_text(kind, fields[index])
            high_water = max(high_water, index + 1)
        if text and not failed:
            headlines.append(bytes(text))
        progressed = high_water != base
        base = high_water
        if not (progressed and high_water < len(fields)):
            break
    return headlines


def BuildNews(news_template, fields):
    news = bytearray()
    for kind, value in CompileReferenceTemplate(news_template):
        if kind == "literal":
            news += value
        elif 0 <= value - 1 <= len(fields) - 1:
            news += _field_text(kind, fields[value - 1])
    return bytes(news)
