// The renderers of a Report: each turns the whole report into the bytes to
// write, without changing it. Another form of the report is one more file
// beside these with one more function here.
#pragma once

#include <filesystem>
#include <string>

#include "Report.h"

namespace report {

// For people: aligned, lines of at most 80 columns (but for names longer
// than a line), names shown through printable(). TextReport.cpp.
std::string render_text(const Report& report);

// For tools: one JSON object; the keys and their order are fixed (the schema
// is in tools/report/README.md). JsonReport.cpp.
std::string render_json(const Report& report);

// For people with a browser: one self-contained HTML page with the summary,
// the plan, the files and every source file's lines (their text read now,
// looked for under `source_root` where the notes file's path has none; see
// SourceText.h). HtmlReport.cpp.
std::string render_html(const Report& report, const std::filesystem::path& source_root);

}  // namespace report
