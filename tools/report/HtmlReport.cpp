// The report as one web page, for people who would rather look than read:
// the summary and the plan at the top, each target linking to its line; a
// table of files, sortable in the page; a legend; then every source file with
// coverage, line by line: its class (hit: ran, miss: did not run, none: no
// code that counts), uncovered lines shaded by the weight of the heaviest
// super block on them (w1 light .. w4 heavy), the plan's ranks in the margin
// and the arms of the branches on the line, each taken or not.
//
// The page is self-contained (its style and its short script are in it;
// nothing is fetched) and everything that comes from files or names is
// escaped, so no source text or file name can become markup. Source files are
// read one at a time while the page is written (SourceText.h); one that
// cannot be read is shown as such, with its lines' coverage and no text.
//
// Order: files by name; lines by number; a line's branch arms in the order
// of the functions and decisions (the same arms of one function compiled
// into several modules, as an inline function in a header is, shown once,
// taken when any copy was). Cost: linear in the report and the source text.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "Renderers.h"
#include "SourceText.h"
#include "Utf8.h"

namespace report {

namespace {

constexpr int32_t kChunkLines = 200;  // lines per block of source the browser may skip while off screen
constexpr int32_t kBins = 4;          // shades of uncovered lines, light to heavy

// Appends `text` escaped as the text of an element (never an attribute's
// value: it may add markup). Bytes that are not UTF-8 become U+FFFD; control
// characters but the tab are shown as their symbols (U+2400...); directional
// formatting characters, which could make code read differently from what it
// is, are shown by name in a marked span.
void escape(std::string& out, std::string_view text) {
  // Runs of printable ASCII that need no escape are copied whole.
  auto plain = [](unsigned char c) {
    return c >= 0x20 && c < 0x7f && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
  };
  for (size_t i = 0; i < text.size();) {
    size_t run = i;
    while (run < text.size() && plain(static_cast<unsigned char>(text[run]))) ++run;
    if (run > i) {
      out.append(text.data() + i, run - i);
      i = run;
      if (i == text.size()) break;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\t':
        out += '\t';
        break;
      default:
        if (c < 0x20) {
          out += "\xe2\x90";
          out += static_cast<char>(0x80 + c);
        } else if (c == 0x7f) {
          out += "\xe2\x90\xa1";
        } else {
          const size_t n = utf8_length(text, i);
          if (n == 0) {
            out += "\xef\xbf\xbd";
            break;
          }
          // U+200E, U+200F, U+202A..U+202E, U+2066..U+2069.
          const std::string_view sequence = text.substr(i, n);
          const auto b1 = n == 3 ? static_cast<unsigned char>(sequence[1]) : 0,
                     b2 = n == 3 ? static_cast<unsigned char>(sequence[2]) : 0;
          const bool directional =
              c == 0xe2 && ((b1 == 0x80 && ((b2 >= 0x8e && b2 <= 0x8f) || (b2 >= 0xaa && b2 <= 0xae))) ||
                            (b1 == 0x81 && b2 >= 0xa6 && b2 <= 0xa9));
          if (directional) {
            static const char kHex[] = "0123456789ABCDEF";
            const unsigned code = 0x2000 + ((b1 & 0x3f) << 6) + (b2 & 0x3f);
            out += "<span class=cc>U+";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 15];
            out += "</span>";
          } else {
            out.append(sequence);
          }
          i += n;
          continue;
        }
    }
    ++i;
  }
}

std::string escaped(std::string_view text) {
  std::string out;
  escape(out, text);
  return out;
}

// The height of `lines` lines of source in the page's style: 1.25rem each.
std::string line_heights(int32_t lines) {
  const int32_t hundredths = lines * 125;
  return std::to_string(hundredths / 100) + "." + std::to_string(hundredths % 100 / 10) +
         std::to_string(hundredths % 10) + "rem";
}

// The element id of a file's section: "f" and the file's index; of a line:
// the file's id, "-" and the line.
std::string file_id(int32_t file) {
  std::string id(1, 'f');
  return id.append(std::to_string(file));
}
std::string line_id(int32_t file, int32_t line) { return file_id(file).append(1, '-').append(std::to_string(line)); }

// Shades of weight: bin 1 .. kBins on a logarithmic scale up to the heaviest
// weight of the program, so that the few heavy spots stand out among many
// light ones.
class Shades {
 public:
  explicit Shades(int32_t heaviest) : heaviest_(std::max(heaviest, 1)) {}
  int32_t bin(int32_t weight) const {
    if (weight <= 1) return 1;
    const double scaled = kBins * std::log(static_cast<double>(weight)) / std::log(heaviest_ + 1.0);
    return std::clamp(1 + static_cast<int32_t>(scaled), 1, kBins);
  }
  // The weights of each bin, lightest first: [first, last], first 0 when none.
  std::vector<std::pair<int32_t, int32_t>> ranges() const {
    std::vector<std::pair<int32_t, int32_t>> result(kBins, {0, 0});
    for (int32_t w = 1; w <= heaviest_; ++w) {
      auto& range = result[bin(w) - 1];
      if (range.first == 0) range.first = w;
      range.second = w;
    }
    return result;
  }

 private:
  int32_t heaviest_;
};

// The style of the page: light, and dark where the system asks for it.
const char kStyle[] = R"(
:root{color-scheme:light dark;--bg:#fff;--fg:#1f2328;--muted:#57606a;--line:#d0d7de;--panel:#f6f8fa;
--link:#0a58ca;--focus:#0969da;--hit:#dcf5e3;--hit-edge:#1a7f37;--miss:#cf222e;
--w1:#fff0ee;--w2:#ffdcd7;--w3:#ffc2bb;--w4:#ff9f96;--rank:#6f42c1;--rank-fg:#fff;
--yes:#116329;--no:#b31d28;--plan:#8250df}
@media (prefers-color-scheme:dark){:root{--bg:#0d1117;--fg:#e6edf3;--muted:#9da7b3;--line:#3d444d;--panel:#161b22;
--link:#6cb6ff;--focus:#58a6ff;--hit:#12301d;--hit-edge:#3fb950;--miss:#ff7b72;
--w1:#35191b;--w2:#4d1c20;--w3:#6b2127;--w4:#8f262e;--rank:#d2a8ff;--rank-fg:#0d1117;
--yes:#56d364;--no:#ff9492;--plan:#d2a8ff}}
*{box-sizing:border-box}
html{background:var(--bg);color:var(--fg)}
body{margin:0;font:15px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans",sans-serif}
a{color:var(--link)}
:focus-visible{outline:3px solid var(--focus);outline-offset:2px}
.skip{position:absolute;left:-100vw;top:.5rem;z-index:3;padding:.4rem .8rem;background:var(--bg);border:2px solid var(--focus)}
.skip:focus{left:.5rem}
header,main>section:not(#sources){padding:0 1.5rem}
header{border-bottom:1px solid var(--line);display:flex;flex-wrap:wrap;align-items:baseline;gap:.2rem 1.5rem;padding-top:.6rem;padding-bottom:.6rem}
h1{font-size:1.3rem;margin:0}
h2{font-size:1.1rem;margin:1.2rem 0 .5rem}
nav a{margin-right:1rem}
.num{font-variant-numeric:tabular-nums;text-align:right;white-space:nowrap}
.sub{color:var(--muted);font-size:.85em}
.meter{display:flex;height:.9rem;max-width:40rem;border:1px solid var(--line);border-radius:3px;overflow:hidden;background:var(--w1)}
.meter span{display:block}.now{background:var(--hit-edge)}
.meter .gain{background:repeating-linear-gradient(135deg,var(--plan) 0 4px,var(--w1) 4px 7px)}
.key{display:inline-block;width:1.4rem;height:.7rem;margin:0 .3rem 0 .8rem;border:1px solid var(--line);background:var(--w1)}
.key:first-child{margin-left:0}.key.now{background:var(--hit-edge)}.key.gain{background:repeating-linear-gradient(135deg,var(--plan) 0 4px,var(--w1) 4px 7px)}
.summary p{margin:.35rem 0}
details{margin:.35rem 0}summary{cursor:pointer}
details ul{columns:20rem;margin:.3rem 0}
.errors{color:var(--miss)}
table{border-collapse:collapse;font-size:.9rem}
caption{text-align:left;padding:0 0 .3rem}
th,td{padding:.2rem .6rem;border-bottom:1px solid var(--line);vertical-align:top;text-align:left}
thead th{background:var(--panel);font-weight:600}
th button{font:inherit;color:inherit;background:none;border:0;padding:0;cursor:pointer;text-decoration:underline dotted}
th[aria-sort=ascending] button::after{content:" \25B2"}th[aria-sort=descending] button::after{content:" \25BC"}
tr:target{background:var(--panel);outline:2px solid var(--focus)}
.plan ul{list-style:none;margin:0;padding:0}
.row{display:flex;flex-wrap:wrap;gap:0 3rem;padding:0 1.5rem}#files{flex:0 0 auto}#legend{flex:1 1 22rem;max-width:36rem}
.legend{margin:0;padding:0;list-style:none;font-size:.9rem}.legend li{margin:.25rem 0}.legend .arms{margin:0 .3rem 0 0}
.sw{display:inline-block;width:1.6rem;height:1rem;vertical-align:middle;margin-right:.35rem;border:1px solid var(--line)}
.sw.hit{background:var(--hit);border-left:4px solid var(--hit-edge)}.sw.miss{border-left:4px solid var(--miss)}
.sw.none{background:var(--bg)}
.sw.w1{background:var(--w1)}.sw.w2{background:var(--w2)}.sw.w3{background:var(--w3)}.sw.w4{background:var(--w4)}
.file{margin-top:1.5rem;border-top:1px solid var(--line)}
.file h3{position:sticky;top:0;z-index:2;margin:0;padding:.45rem 1.5rem;background:var(--panel);border-bottom:1px solid var(--line);font-size:1rem}
.file h3 .sub{font-weight:normal;margin-left:1rem}
.up{float:right;font-weight:normal;font-size:.85rem}
.note{margin:.4rem 1.5rem;color:var(--miss)}
.src{overflow-x:auto;font:.8125rem/1.25rem ui-monospace,SFMono-Regular,Menlo,Consolas,"DejaVu Sans Mono","Liberation Mono",monospace;tab-size:8}
.k>div{height:1.25rem;white-space:pre;padding-right:1.5rem;border-left:4px solid transparent;scroll-margin-top:3rem}
.k>div::before{content:attr(data-n);display:inline-block;width:calc(var(--d) * 1ch + .5ch);margin-right:4.5ch;text-align:right;color:var(--muted);user-select:none}
.k>div.hit{background:var(--hit);border-left-color:var(--hit-edge)}
.k>div.miss{border-left-color:var(--miss)}.k>div.miss::before{color:var(--fg);font-weight:700}
.w1{background:var(--w1)}.w2{background:var(--w2)}.w3{background:var(--w3)}.w4{background:var(--w4)}
.k>div:target{outline:2px solid var(--focus);outline-offset:-2px}
.rank{display:inline-block;min-width:3.2ch;margin:0 .8ch 0 -4ch;padding:0 .3ch;border-radius:3px;background:var(--rank);color:var(--rank-fg);
text-align:center;text-decoration:none;font-weight:700;line-height:1.05rem;user-select:none}
.legend .rank{margin:0 .3rem 0 0}
.arms{margin-left:2ch;font-family:system-ui,sans-serif;font-size:.75rem;user-select:none}
.arm{padding:0 .4em;margin-right:.4em;border:1px solid currentColor;border-radius:3px;background:var(--bg)}
.yes{color:var(--yes)}.no{color:var(--no)}
.cc{border:1px dashed currentColor;font-size:.7rem}
)";

// The page's script: the tables of class "sortable" sort by a column when its
// header is activated (the first time biggest first for numbers, A to Z for
// text; again: the other way). Cells sort by their data-v value, else by
// their text. It writes no markup: only elements and text.
const char kScript[] = R"(
(function(){"use strict";
document.documentElement.classList.add("js");
document.querySelectorAll("table.sortable").forEach(function(table){
  var heads=table.tHead.rows[0].cells;
  Array.prototype.forEach.call(heads,function(th,column){
    var button=document.createElement("button");
    button.type="button";
    button.textContent=th.textContent;
    th.textContent="";
    th.appendChild(button);
    button.addEventListener("click",function(){
      var numeric=th.classList.contains("num");
      var now=th.getAttribute("aria-sort");
      var down=now?now==="ascending":numeric;
      Array.prototype.forEach.call(heads,function(h){h.removeAttribute("aria-sort");});
      th.setAttribute("aria-sort",down?"descending":"ascending");
      var body=table.tBodies[0];
      var rows=Array.prototype.slice.call(body.rows);
      function key(row){var cell=row.cells[column];var v=cell.getAttribute("data-v");
        return numeric?Number(v!==null?v:cell.textContent):(v!==null?v:cell.textContent);}
      rows.forEach(function(row,i){row._key=key(row);row._at=i;});
      rows.sort(function(a,b){var x=a._key,y=b._key;
        var c=numeric?x-y:(x<y?-1:x>y?1:0);if(down)c=-c;return c||a._at-b._at;});
      rows.forEach(function(row){body.appendChild(row);});
    });
  });
});
})();
)";

class HtmlWriter {
 public:
  HtmlWriter(const Report& report, const std::filesystem::path& source_root)
      : report_(report), program_(*report.program), root_(source_root), shades_(heaviest_weight(report)) {}

  std::string write();

 private:
  static int32_t heaviest_weight(const Report& report) {
    int32_t heaviest = 0;
    for (const FileReport& file : report.files) heaviest = std::max(heaviest, file.heaviest);
    return heaviest;
  }
  std::string file_name(int32_t file) const { return escaped(program_.files[file].name); }
  // "numbers.c:7" as a link to that line, or the plain text where the page has no such line.
  std::string line_link(int32_t file, int32_t line, const std::string& text) const {
    if (file < 0 || line <= 0 || !shown(file)) return text;
    return "<a href=\"#" + line_id(file, line) + "\">" + text + "</a>";
  }
  std::string where(const SourceLine& at) const {
    if (at.line <= 0) return at.file >= 0 ? file_name(at.file) : std::string();
    const std::string text =
        at.file >= 0 ? file_name(at.file) + ":" + std::to_string(at.line) : "line " + std::to_string(at.line);
    return line_link(at.file, at.line, text);
  }
  bool shown(int32_t file) const { return file >= 0 && shown_[file]; }
  std::string aim_html(const Aim& aim) const;
  std::string arm_text(const Branch& branch) const;
  void summary();
  void plan();
  void files_table();
  void legend();
  void source(int32_t file);
  void arms(int32_t file, size_t& next_branch, int32_t line);

  const Report& report_;
  const Program& program_;
  std::filesystem::path root_;
  Shades shades_;
  std::vector<uint8_t> shown_;  // by file: 1 when the page shows its lines
  std::vector<int32_t> order_;  // the files shown, by name
  // By file: (line, rank) of the plan's marks, by line then rank.
  std::vector<std::vector<std::pair<int32_t, int32_t>>> marks_;
  std::string out_;
};

std::string HtmlWriter::aim_html(const Aim& aim) const {
  if (aim.kind == Aim::Kind::Lines) {
    // "reach numbers.c:28", "reach tally.h:10, 12": each run a link to its first line.
    std::string text = "reach ";
    for (size_t i = 0; i < aim.runs.size(); ++i) {
      const auto [first, last] = aim.runs[i];
      std::string run = std::to_string(first) + (last != first ? "\xe2\x80\x93" + std::to_string(last) : "");
      if (i == 0) run.insert(0, aim.file >= 0 ? file_name(aim.file) + ":" : std::string("line "));
      if (i > 0) text += ", ";
      text += line_link(aim.file, first, run);
    }
    return text;
  }
  const Branch& b = aim.branch;
  return arm_to_take(b.kind, b.line.line > 0 ? where(b.line) : "",
                     b.target.line > 0
                         ? " to " + line_link(b.target.file, b.target.line, "line " + std::to_string(b.target.line))
                         : "",
                     escaped(b.label));
}

// An arm as a line shows it: "jump to 11", "fall through", "throw", "switch arm to 33".
std::string HtmlWriter::arm_text(const Branch& b) const {
  const std::string to = b.target.line > 0 ? " to " + std::to_string(b.target.line) : "";
  switch (b.kind) {
    case BranchKind::Taken:
      return "jump" + to;
    case BranchKind::Fallthrough:
      return "fall through";
    case BranchKind::Throw:
      return "throw";
    case BranchKind::Case:
      return "switch arm" + to;
    case BranchKind::Arm:
      return "branch" + to;
    case BranchKind::Labelled:
      break;
  }
  return "branch " + escaped(b.label);
}

std::string HtmlWriter::write() {
  const size_t files = program_.files.size();
  shown_.assign(files, 0);
  for (size_t i = 0; i < files; ++i) {
    const FileReport& f = report_.files[i];
    if (f.lines > 0 || !f.branches.empty()) {
      shown_[i] = 1;
      order_.push_back(static_cast<int32_t>(i));
    }
  }
  std::stable_sort(order_.begin(), order_.end(),
                   [&](int32_t x, int32_t y) { return program_.files[x].name < program_.files[y].name; });
  marks_.resize(files);
  for (size_t s = 0; s < report_.steps.size(); ++s) {
    for (const Aim& aim : report_.steps[s].aims) {
      if (!shown(aim.file)) continue;
      const int32_t rank = static_cast<int32_t>(s + 1);
      if (aim.kind == Aim::Kind::Branch) {
        if (aim.branch.line.line > 0) marks_[aim.file].emplace_back(aim.branch.line.line, rank);
      } else {
        for (const auto& run : aim.runs) marks_[aim.file].emplace_back(run.first, rank);
      }
    }
  }
  for (auto& marks : marks_) {
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  }

  // Room for the page: about 80 bytes a line of source, markup and text.
  size_t lines = 0;
  for (int32_t file : order_) lines += report_.files[file].by_line.size();
  out_.reserve(64 * 1024 + 80 * lines);

  const Coverage& now = report_.now;
  out_ +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"light dark\">\n<meta name=\"generator\" content=\"sbweigh-report\">\n"
      "<title>Coverage " +
      percent(now) + " and the next tests to write</title>\n<style>";
  out_ += kStyle;
  // Blocks of source off screen are skipped, sized meanwhile as their lines will be.
  out_ += ".k{content-visibility:auto;contain-intrinsic-height:auto " + line_heights(kChunkLines) +
          ";width:max-content;min-width:100%}\n";
  out_ +=
      "</style>\n</head>\n<body>\n<a class=\"skip\" href=\"#sources\">Skip to the source files</a>\n"
      "<header>\n<h1>Coverage and the next tests to write</h1>\n<nav aria-label=\"Sections\">"
      "<a href=\"#plan\">Plan</a><a href=\"#files\">Files</a><a href=\"#legend\">Legend</a>"
      "<a href=\"#sources\">Sources</a></nav>\n</header>\n<main>\n";
  summary();
  plan();
  out_ += "<div class=\"row\">\n";  // side by side where the window is wide enough
  files_table();
  legend();
  out_ += "</div>\n";
  out_ += "<section id=\"sources\" tabindex=\"-1\" aria-label=\"Source files\">\n";
  for (int32_t file : order_) source(file);
  out_ += "</section>\n</main>\n<script>";
  out_ += kScript;
  out_ += "</script>\n</body>\n</html>\n";
  return std::move(out_);
}

void HtmlWriter::summary() {
  const Coverage &now = report_.now, &after = report_.after;
  out_ +=
      "<section id=\"summary\" class=\"summary\" aria-labelledby=\"summary-h\">\n<h2 id=\"summary-h\">Summary</h2>\n";
  if (now.total > 0) {
    // The meter: covered now, then what the plan adds.
    const double now_width = 100.0 * static_cast<double>(now.covered) / static_cast<double>(now.total);
    const double gain_width = 100.0 * static_cast<double>(after.covered - now.covered) / static_cast<double>(now.total);
    char widths[96];
    std::snprintf(
        widths, sizeof widths,
        "<span class=\"now\" style=\"width:%.2f%%\"></span><span class=\"gain\" style=\"width:%.2f%%\"></span>",
        now_width, gain_width);
    out_ += "<div class=\"meter\" role=\"img\" aria-label=\"" + percent(now) + " covered now, " + percent(after) +
            " after the plan\">" + widths +
            "</div>\n"
            "<p class=\"sub\"><span class=\"key now\"></span>covered now <span class=\"key gain\"></span>what the "
            "plan below adds <span class=\"key\"></span>left</p>\n";
  }
  out_ += "<p>Coverage now: <strong>" + std::to_string(now.covered) + " of " + std::to_string(now.total) +
          "</strong> blocks and decisions (" + percent(now) + ") in " +
          plural(static_cast<int64_t>(program_.modules.size()), "module", "modules") + ", " +
          plural(static_cast<int64_t>(program_.functions.size()), "function", "functions") + ".</p>\n";
  if (!report_.steps.empty()) {
    out_ += "<p>Coverage after " +
            (report_.steps.size() == 1 ? std::string("this test")
                                       : "these " + std::to_string(report_.steps.size()) + " tests") +
            ": <strong>" + std::to_string(after.covered) + " of " + std::to_string(after.total) + "</strong> (" +
            percent(after) + "), " + std::to_string(after.covered - now.covered) + " more than now.</p>\n";
  }

  std::vector<int32_t> functions;
  for (size_t i = 0; i < report_.functions.size(); ++i)
    if (!report_.functions[i].entered) functions.push_back(static_cast<int32_t>(i));
  int32_t files_with_functions = 0, files_never = 0;
  for (const FileReport& f : report_.files) {
    files_with_functions += f.functions > 0;
    files_never += f.functions > 0 && f.functions_entered == 0;
  }
  out_ += "<p>Never entered: " + std::to_string(functions.size()) + " of " +
          plural(static_cast<int64_t>(report_.functions.size()), "function", "functions");
  if (files_with_functions > 0)
    out_ += ", " + std::to_string(files_never) + " of " + plural(files_with_functions, "file", "files");
  out_ += ".</p>\n";
  if (!functions.empty()) {
    std::stable_sort(functions.begin(), functions.end(), [&](int32_t x, int32_t y) {
      return report_.functions[x].coverage.total > report_.functions[y].coverage.total;
    });
    out_ += "<details><summary>Functions never entered, the largest first</summary>\n<ul>\n";
    for (int32_t i : functions) {
      const FunctionData& f = program_.functions[i];
      out_ += "<li>" + escaped(f.display_name) + " " + where(f.start) + " <span class=\"sub\">(" +
              std::to_string(report_.functions[i].coverage.total) + ")</span></li>\n";
    }
    out_ += "</ul></details>\n";
  }
  if (!program_.errors.empty()) {
    out_ += "<p class=\"errors\">" + plural(static_cast<int64_t>(program_.errors.size()), "file", "files") +
            " could not be read and " + (program_.errors.size() == 1 ? "is" : "are") +
            " left out:</p>\n<ul class=\"errors\">\n";
    for (const FileError& e : program_.errors) out_ += "<li>" + escaped(e.message) + "</li>\n";
    out_ += "</ul>\n";
  }
  out_ += "</section>\n";
}

void HtmlWriter::plan() {
  out_ += "<section id=\"plan\" aria-labelledby=\"plan-h\">\n<h2 id=\"plan-h\">Next tests to write, best first</h2>\n";
  if (report_.steps.empty()) {
    if (report_.top == 0) out_ += "<p>No targets were asked for (--top 0).</p>\n";
    if (report_.top > 0)
      out_ += report_.now.covered == report_.now.total
                  ? "<p>Nothing is left to cover.</p>\n"
                  : "<p>No target newly covers " + std::to_string(report_.min_weight) +
                        " or more blocks and decisions.</p>\n";
    out_ += "</section>\n";
    return;
  }
  out_ +=
      "<p class=\"sub\">A test that reaches a target runs all of the code its gain counts. Each target is "
      "also marked with its rank beside its line below.</p>\n"
      "<table class=\"plan\">\n<thead><tr><th class=\"num\">#</th><th class=\"num\">Gain</th>"
      "<th class=\"num\">Coverage after</th><th>Function</th><th>Where to aim</th></tr></thead>\n<tbody>\n";
  for (size_t s = 0; s < report_.steps.size(); ++s) {
    const StepReport& step = report_.steps[s];
    const FunctionData& f = program_.functions[step.step.function];
    const std::string rank = std::to_string(s + 1);
    // The rank links to the first line the step aims at.
    std::string rank_cell = rank;
    for (const Aim& aim : step.aims) {
      const int32_t line = aim.kind == Aim::Kind::Lines ? aim.runs.front().first : aim.branch.line.line;
      if (shown(aim.file) && line > 0) {
        rank_cell = "<a href=\"#" + line_id(aim.file, line) + "\" aria-label=\"target " + rank + " in the source\">" +
                    rank + "</a>";
        break;
      }
    }
    out_ += "<tr id=\"t" + rank + "\"><td class=\"num\">" + rank_cell + "</td><td class=\"num\" title=\"" +
            plural(step.blocks, "block", "blocks") + ", " + plural(step.decisions, "decision", "decisions") + "\">+" +
            std::to_string(step.step.weight) + "</td><td class=\"num\">" + std::to_string(step.after.covered) + "/" +
            std::to_string(step.after.total) + " <span class=\"sub\">" + percent(step.after) + "</span></td><td>" +
            escaped(f.display_name) + " <span class=\"sub\">" + where(f.start) + "</span></td><td><ul>";
    for (const Aim& aim : step.aims) out_ += "<li>" + aim_html(aim) + "</li>";
    if (!step.on_the_way.empty()) {
      out_ += "<li class=\"sub\">on the way: ";
      for (size_t i = 0; i < step.on_the_way.size(); ++i) out_ += (i > 0 ? "; " : "") + aim_html(step.on_the_way[i]);
      out_ += "</li>";
    }
    out_ += "</ul></td></tr>\n";
  }
  out_ += "</tbody>\n</table>\n</section>\n";
}

void HtmlWriter::files_table() {
  out_ += "<section id=\"files\" aria-labelledby=\"files-h\">\n<h2 id=\"files-h\">Files</h2>\n";
  if (order_.empty()) {
    out_ += "<p>No source file with coverage.</p>\n</section>\n";
    return;
  }
  out_ +=
      "<table class=\"files sortable\">\n<caption class=\"sub\">Lines of code that count; the heaviest: the most "
      "blocks and decisions one test in the file could newly cover. A header sorts the rows.</caption>\n"
      "<thead><tr><th>File</th><th class=\"num\">Lines</th><th class=\"num\">Covered</th>"
      "<th class=\"num\">Not covered</th><th class=\"num\">Line coverage</th><th class=\"num\">Heaviest</th>"
      "<th class=\"num\">Targets</th></tr></thead>\n<tbody>\n";
  for (int32_t file : order_) {
    const FileReport& f = report_.files[file];
    const std::string id = file_id(file);
    int32_t heaviest_line = 0;
    for (size_t line = 1; line < f.by_line.size() && heaviest_line == 0; ++line)
      if (f.heaviest > 0 && f.by_line[line].weight == f.heaviest) heaviest_line = static_cast<int32_t>(line);
    const int64_t per_mille = f.lines > 0 ? int64_t{f.lines_run} * 1000 / f.lines : 0;
    out_ += "<tr><td><a href=\"#" + id + "\">" + file_name(file) + "</a></td><td class=\"num\">" +
            std::to_string(f.lines) + "</td><td class=\"num\">" + std::to_string(f.lines_run) +
            "</td><td class=\"num\">" + std::to_string(f.lines - f.lines_run) + "</td><td class=\"num\" data-v=\"" +
            std::to_string(per_mille) + "\">" + percent(Coverage{f.lines_run, f.lines}) +
            "</td><td class=\"num\" data-v=\"" + std::to_string(f.heaviest) + "\">" +
            (f.heaviest > 0 ? line_link(file, heaviest_line, "+" + std::to_string(f.heaviest)) : "-") + "</td>";
    // The ranks of the plan's targets in the file, each a link to its row.
    std::vector<int32_t> ranks;
    for (const auto& mark : marks_[file]) ranks.push_back(mark.second);
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    out_ += "<td class=\"num\" data-v=\"" + std::to_string(ranks.empty() ? 0 : ranks.size()) + "\">";
    for (size_t i = 0; i < ranks.size(); ++i) {
      const std::string rank = std::to_string(ranks[i]);
      if (i > 0) out_ += ' ';
      out_.append("<a href=\"#t").append(rank).append("\">").append(rank).append("</a>");
    }
    out_ += "</td></tr>\n";
  }
  out_ += "</tbody>\n</table>\n</section>\n";
}

void HtmlWriter::legend() {
  out_ +=
      "<section id=\"legend\" aria-labelledby=\"legend-h\">\n<h2 id=\"legend-h\">Legend</h2>\n<ul class=\"legend\">\n"
      "<li><span class=\"sw hit\"></span>covered: ran</li>\n"
      "<li><span class=\"sw none\"></span>no code that counts (comments, declarations, blank lines)</li>\n"
      "<li>";
  if (heaviest_weight(report_) == 0) {
    out_ += "<span class=\"sw miss w1\"></span>not covered";
  } else {
    out_ +=
        "not covered, shaded by the most one test reaching the line would newly cover (blocks and "
        "decisions):<br>";
    const auto ranges = shades_.ranges();
    for (int32_t bin = 1; bin <= kBins; ++bin) {
      const auto [first, last] = ranges[bin - 1];
      if (first == 0) continue;
      out_ += "<span class=\"sw miss w" + std::to_string(bin) + "\"></span>" + std::to_string(first) +
              (last != first ? "\xe2\x80\x93" + std::to_string(last) : "") + " ";
    }
  }
  out_ +=
      "</li>\n"
      "<li><span class=\"rank\">1</span> a target of the plan, by rank (links to its row)</li>\n"
      "<li><span class=\"arms\"><span class=\"arm yes\">\xe2\x9c\x93 jump to 11: taken</span><span class=\"arm no\">"
      "\xe2\x9c\x97 fall through: not taken</span></span> the arms of the branches on a line</li>\n</ul>\n</section>\n";
}

// The arms on `line` of `file`, from report_.files[file].branches[next_branch]
// on; moves next_branch past them.
void HtmlWriter::arms(int32_t file, size_t& next_branch, int32_t line) {
  const std::vector<LineBranch>& branches = report_.files[file].branches;
  // Groups of arms by function; a group equal to an earlier one (the same
  // function in another module) merges into it.
  struct Arm {
    std::string text;
    bool covered;
  };
  std::vector<std::vector<Arm>> groups;
  std::vector<std::string> group_names;
  while (next_branch < branches.size() && branches[next_branch].line == line) {
    const int32_t function = branches[next_branch].function;
    std::vector<Arm> group;
    for (; next_branch < branches.size() && branches[next_branch].line == line &&
           branches[next_branch].function == function;
         ++next_branch) {
      const LineBranch& lb = branches[next_branch];
      group.push_back(Arm{arm_text(program_.functions[lb.function].branches[lb.decision]), lb.covered});
    }
    const std::string& name = program_.functions[function].name;
    bool merged = false;
    for (size_t g = 0; g < groups.size() && !merged; ++g) {
      if (group_names[g] != name || groups[g].size() != group.size()) continue;
      bool same = true;
      for (size_t k = 0; k < group.size() && same; ++k) same = groups[g][k].text == group[k].text;
      if (!same) continue;
      for (size_t k = 0; k < group.size(); ++k) groups[g][k].covered = groups[g][k].covered || group[k].covered;
      merged = true;
    }
    if (!merged) {
      groups.push_back(std::move(group));
      group_names.push_back(name);
    }
  }
  if (groups.empty()) return;
  out_ += "<span class=\"arms\">";
  for (const auto& group : groups)
    for (const Arm& arm : group)
      out_ += std::string("<span class=\"arm ") + (arm.covered ? "yes\">\xe2\x9c\x93 " : "no\">\xe2\x9c\x97 ") +
              arm.text + (arm.covered ? ": taken" : ": not taken") + "</span>";
  out_ += "</span>";
}

void HtmlWriter::source(int32_t file) {
  const FileReport& f = report_.files[file];
  const FileData& data = program_.files[file];
  const std::string id = file_id(file);
  const SourceText text = read_source(data.path, root_);

  out_ += "<section class=\"file\" id=\"" + id + "\" aria-labelledby=\"" + id + "-h\">\n<h3 id=\"" + id + "-h\">" +
          file_name(file) + "<span class=\"sub\">" + std::to_string(f.lines_run) + " of " +
          plural(f.lines, "line", "lines") + " covered (" + percent(Coverage{f.lines_run, f.lines}) + ")";
  if (f.heaviest > 0) out_ += ", heaviest +" + std::to_string(f.heaviest);
  out_ += "</span><a class=\"up\" href=\"#files\">all files</a></h3>\n";
  const int32_t covered_lines = static_cast<int32_t>(f.by_line.size()) - 1;
  if (!text.error.empty()) {
    out_ += "<p class=\"note\">The text of " + escaped(data.path) + " cannot be shown: " + escaped(text.error) +
            ". Its lines' coverage is.</p>\n";
  } else {
    if (text.path != data.path) out_ += "<p class=\"note\">Read from " + escaped(text.path) + ".</p>\n";
    if (covered_lines > text.num_lines())
      out_ += "<p class=\"note\">The coverage names line " + std::to_string(covered_lines) + " but the file has " +
              plural(text.num_lines(), "line", "lines") + ": it may have changed since it was compiled.</p>\n";
  }
  const int32_t lines = std::max(covered_lines, text.num_lines());
  // --d: the digits of the longest line number, the width of the margin's first column.
  out_ += "<div class=\"src\" style=\"--d:" + std::to_string(std::to_string(std::max(lines, 1)).size()) +
          "\" tabindex=\"0\" role=\"region\" aria-labelledby=\"" + id + "-h\">";
  size_t next_branch = 0, next_mark = 0;
  const auto& marks = marks_[file];
  for (int32_t line = 1; line <= lines; ++line) {
    if ((line - 1) % kChunkLines == 0) {
      if (line > 1) out_ += "</div>";
      out_ += "<div class=k";
      const int32_t in_chunk = std::min(kChunkLines, lines - line + 1);
      if (in_chunk < kChunkLines) out_ += " style=\"contain-intrinsic-height:auto " + line_heights(in_chunk) + "\"";
      out_ += '>';
    }
    const LineReport state = static_cast<size_t>(line) < f.by_line.size() ? f.by_line[line] : LineReport();
    // <div id=f0-12 data-n=12 class=hit>: the attribute values need no quotes.
    const std::string number = std::to_string(line);
    out_.append("<div id=").append(line_id(file, line)).append(" data-n=").append(number).append(" class=");
    out_ += state.state == 2   ? "hit>"
            : state.state == 1 ? "\"miss w" + std::to_string(shades_.bin(state.weight)) + "\">"
                               : "none>";
    if (next_mark < marks.size() && marks[next_mark].first == line) {
      std::string ranks;
      int32_t first = marks[next_mark].second;
      for (; next_mark < marks.size() && marks[next_mark].first == line; ++next_mark)
        ranks += (ranks.empty() ? "" : ", ") + std::to_string(marks[next_mark].second);
      out_ += "<a class=\"rank\" href=\"#t" + std::to_string(first) + "\" title=\"" +
              (ranks.find(',') == std::string::npos ? "target " : "targets ") + ranks + " of the plan\">" +
              std::to_string(first) + "</a>";
    }
    if (line <= text.num_lines()) escape(out_, text.line(line));
    arms(file, next_branch, line);
    out_ += "</div>";
  }
  if (lines > 0) out_ += "</div>";
  out_ += "</div>\n</section>\n";
}

}  // namespace

std::string render_html(const Report& report, const std::filesystem::path& source_root) {
  return HtmlWriter(report, source_root).write();
}

}  // namespace report
