/*
 * Parses the command line against the single table kOptions, whose entries pair a name, an
 * argument placeholder (null for a flag), a help line and a setter. parse_options finds each
 * option's entry, gathers its value from "=value" or the next argument, hands it to the setter,
 * and checks the combinations only once every argument is read. usage and help_text are built from
 * the same table, so a new entry changes the parser and the help together.
 */
#include "Options.h"

#include <charconv>
#include <string_view>

#include "weights/lib/global.h"

namespace report {

namespace {

// The whole text must parse and be nonnegative: "007" gives 7, but "", "12x", "+5", "-1" and
// values past int32 range are refused.
Status number(std::string_view name, const std::string& text, int32_t& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < 0)
    return Status::argument_error(std::string(name) + ": '" + printable(text) +
                                  "' is not a number from 0 to 2147483647");
  return Status::ok();
}

struct OptionSpec {
  const char* name;
  const char* argument;  // null: a flag
  const char* help;
  // Flags get an empty value, which their setters ignore.
  Status (*set)(Options& options, const std::string& value);
};

const OptionSpec kOptions[] = {
    {"--top", "N", "list at most N targets (default 10; 0: the summary alone)",
     [](Options& o, const std::string& v) { return number("--top", v, o.top); }},
    {"--json", nullptr, "write JSON for tools instead of text for people",
     [](Options& o, const std::string&) {
       o.json = true;
       return Status::ok();
     }},
    {"--min-weight", "W", "list no target that newly covers fewer than W blocks and decisions (default 1)",
     [](Options& o, const std::string& v) { return number("--min-weight", v, o.min_weight); }},
    {"--source-root", "DIR", "show source files relative to DIR, and find moved ones there (default: .)",
     [](Options& o, const std::string& v) {
       if (v.empty()) return Status::argument_error("--source-root needs a directory");
       o.source_root = v;
       return Status::ok();
     }},
    {"--html", "OUT", "also write the report as a web page to OUT (-: instead of the text)",
     [](Options& o, const std::string& v) {
       if (v.empty()) return Status::argument_error("--html needs a file name");
       o.html = v;
       return Status::ok();
     }},
    {"--probes", nullptr, "the probes to instrument instead of the tests to write",
     [](Options& o, const std::string&) {
       o.probes = true;
       return Status::ok();
     }},
    {"--expand-probes", "HITS", "write the coverage info that follows from the probes fired in HITS",
     [](Options& o, const std::string& v) {
       if (v.empty()) return Status::argument_error("--expand-probes needs a file");
       o.hits = v;
       return Status::ok();
     }},
    {"--help", nullptr, "show this help",
     [](Options& o, const std::string&) {
       o.help = true;
       return Status::ok();
     }},
};

}  // namespace

const std::string& usage() {
  // The static local builds the line once, on the first call, and every later call returns that
  // same string.
  static const std::string text = [] {
    std::string line = "usage: sbweigh-report";
    // The probe options make forms of their own.
    auto own_form = [](std::string_view name) {
      // These three options appear in no bracket of the main form; help_text adds the probe forms
      // by hand.
      return name == "--help" || name == "--probes" || name == "--expand-probes";
    };
    for (const OptionSpec& spec : kOptions) {
      if (own_form(spec.name)) continue;
      // For example --top gives " [--top N]" and --json gives " [--json]".
      line += std::string(" [") + spec.name + (spec.argument ? std::string(" ") + spec.argument : "") + "]";
    }
    return line + " PATH...";
  }();
  return text;
}

std::string help_text() {
  std::string text = usage() +
                     "\n       sbweigh-report --probes [--json] PATH..."
                     "\n       sbweigh-report --expand-probes HITS PATH..." +
                     "\n\nThe next tests to write, best first, from the coverage files of a program built with\n"
                     "gcc --coverage. PATH: a directory (searched for NAME.gcno files, NAME.gcda beside them),\n"
                     "a notes file NAME.gcno, or a graph info file (its coverage info NAME.cov beside it).\n\n";
  for (const OptionSpec& spec : kOptions) {
    std::string left = std::string("  ") + spec.name + (spec.argument ? std::string(" ") + spec.argument : "");
    // Pads the name column to 22 characters, but always leaves at least two spaces: "  --top N"
    // (9) becomes 22 wide, while "  --expand-probes HITS" (22) becomes 24.
    left.resize(std::max<size_t>(left.size() + 2, 22), ' ');
    text += left + spec.help + "\n";
  }
  return text;
}

Status parse_options(int argc, const char* const* argv, Options& options) {
  // Resetting first means the result holds only what this command line sets.
  options = Options();
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Any argument not starting with '-', including a lone "-", is a path, and after "--" every
    // argument is one.
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      options.paths.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    // "--top=5" splits into the name "--top" and the value "5"; with no '=' the whole argument is
    // the name.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& candidate : kOptions)
      if (name == candidate.name || (name == "-h" && std::string_view(candidate.name) == "--help")) spec = &candidate;
    if (spec == nullptr) return Status::argument_error("unknown option '" + printable(arg) + "'");
    std::string value;
    if (spec->argument == nullptr) {
      // A flag with "=" after it, even "--json=", is an error.
      if (equals != std::string::npos) return Status::argument_error(name + " takes no value");
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      // The next argument is taken as the value even if it starts with '-', so "--top --json"
      // fails as a number.
      value = argv[++i];
    } else {
      return Status::argument_error(name + " needs a value (" + spec->argument + ")");
    }
    RETURN_IF_ERROR(spec->set(options, value));
  }
  // These checks run after the loop, so the order of the arguments does not matter; --help alone
  // passes without any PATH.
  if (options.json && options.html == "-")
    return Status::argument_error("--json and --html - would both write to standard output");
  if (!options.help && options.paths.empty()) return Status::argument_error("no PATH given");
  if (options.probes && !options.hits.empty()) {
    return Status::argument_error("--probes and --expand-probes exclude each other");
  }
  if ((options.probes || !options.hits.empty()) && !options.html.empty()) {
    return Status::argument_error("--html shows the tests to write: not with --probes or --expand-probes");
  }
  return Status::ok();
}

}  // namespace report
