#pragma once

#include <string>
#include <string_view>

#include "templates/template_suggestion.h"

class VisibleTextIndex;

// Why |example| is not found in |page| and the nearest text that is: the case differs in
// letters outside A-Z, the page's text breaks off at a tag, the page is built by
// JavaScript (and which <script> holds the example as JSON), or where the text differs.
MissingExample ExplainMissingExample(std::string_view page, const VisibleTextIndex& index, std::string_view example);
