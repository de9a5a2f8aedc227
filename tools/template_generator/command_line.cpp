/*
 * Turns the argument list into Options, or throws UsageError with a message for the user, and
 * builds the help text. Two tables map option names to members of Settings and Counters, so
 * ApplyOption handles every numeric field of a table with one branch. ParseCommandLine looks for a
 * help request first, then applies the arguments in order, and last checks what depends on the
 * whole line. The settings table also supplies the defaults and the help lines.
 */
#include "tools/template_generator/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace template_generator {
namespace {

using web_analysis::DataType;
using web_analysis::classification::Settings;
using web_analysis::classification::strings::Counters;

// One row serves parsing, the default and the help text, so the three cannot disagree. The pointer
// to member lets a single statement set whichever field the name selects.
struct SettingField {
  const char* name;
  uint64_t Settings::*member;
  // The comparison reads maxAttributeValueLength as a signed 32-bit value.
  uint64_t max;
  uint64_t fallback;
  const char* meaning;
};

// As an upper bound this refuses nothing; a number too large for 64 bits is already an error in
// from_chars.
constexpr uint64_t kAny = std::numeric_limits<uint64_t>::max();

constexpr SettingField kSettingFields[] = {
    {"maxAttributeValueLength", &Settings::maxAttributeValueLength,
     std::numeric_limits<int32_t>::max(), 1024, "longest attribute value (bytes) that may vary"},
    {"maxTextLength", &Settings::maxTextLength, kAny, 1024, "longest text that may vary"},
    {"maxAttributePositions", &Settings::maxAttributePositions, kAny, 32,
     "most varying attribute values of one template"},
    {"maxTextPositions", &Settings::maxTextPositions, kAny, 32,
     "most varying texts of one template"},
    {"minHtmlsAtGroup", &Settings::minHtmlsAtGroup, kAny, 2,
     "fewest pages of a template, its reference page included"},
    {"minOrgDomains", &Settings::minOrgDomains, kAny, 2,
     "fewest registrable domains among a template's pages"},
    {"minNodesAtHtml", &Settings::minNodesAtHtml, kAny, 10,
     "fewest nodes of a template's reference page"},
};

// Unlike a setting, a limit has no default or bound here: DefaultSettings does not touch it, and
// any 64-bit number is accepted.
struct LimitField {
  const char* name;
  uint64_t Counters::*member;
};

constexpr LimitField kLimitFields[] = {
    {"addedCount", &Counters::addedCount},
    {"deletedCount", &Counters::deletedCount},
    {"changedCount", &Counters::changedCount},
    {"addedMaxLength", &Counters::addedMaxLength},
    {"deletedMaxLength", &Counters::deletedMaxLength},
    {"addedLength", &Counters::addedLength},
    {"deletedLength", &Counters::deletedLength},
    {"changedLength", &Counters::changedLength},
};

// A decimal number of digits only, at most `max`.
uint64_t ParseNumber(std::string_view option, std::string_view text, uint64_t max) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars stops at the first character it cannot use, so success alone is not enough: "12x"
  // yields 12 with `stop` before the "x". Comparing `stop` with `end` refuses it. For
  // maxAttributeValueLength, 2147483648 parses well but exceeds the bound of 2147483647, and
  // 18446744073709551616 fails with a range error.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == text.npos;
  if (!digitsOnly || error != std::errc() || stop != end || value > max) {
    throw UsageError("--" + std::string(option) + " needs a decimal number from 0 to " +
                     std::to_string(max) + ", not \"" + std::string(text) + "\"");
  }
  return value;
}

// The match is exact and case-sensitive; an empty value, as in "--encoding=", is refused like any
// other unknown word.
DataType::Value ParseEncoding(std::string_view text) {
  if (text == "string") return DataType::String;
  if (text == "base64") return DataType::Base64;
  if (text == "hex") return DataType::Hex;
  throw UsageError("--encoding is string, base64 or hex, not \"" + std::string(text) + "\"");
}

// Null means that the name is not in this table, which lets ApplyOption go on to the limits and
// then to the unknown-option error.
const SettingField* FindSettingField(std::string_view name) {
  for (const SettingField& field : kSettingFields) {
    if (name == field.name) return &field;
  }
  return nullptr;
}

const LimitField* FindLimitField(std::string_view name) {
  for (const LimitField& field : kLimitFields) {
    if (name == field.name) return &field;
  }
  return nullptr;
}

// The value of `--option=value`; a usage error when the option came without "=".
std::string_view GivenValue(std::string_view option, std::optional<std::string_view> value) {
  // Only a missing "=" is refused here. An empty value, as in "--out=", passes through and is left
  // to the caller to judge.
  if (!value) {
    throw UsageError("--" + std::string(option) + " needs a value: --" + std::string(option) +
                     "=...");
  }
  return *value;
}

// Returns a copy, because the view points into the argument string and the Options may outlive it.
std::string RequireText(std::string_view option, std::optional<std::string_view> value) {
  const std::string_view text = GivenValue(option, value);
  if (text.empty()) throw UsageError("--" + std::string(option) + " needs a value");
  return std::string(text);
}

// Sets the option `name` (without "--") to `value` (none without "=").
void ApplyOption(std::string_view name, std::optional<std::string_view> value, Options& options,
                 bool& limitsGiven) {
  // A repeated option overwrites the earlier value, so the last one counts.
  if (name == "corpus") {
    options.corpus = RequireText(name, value);
  } else if (name == "encoding") {
    options.encoding = ParseEncoding(GivenValue(name, value));
  } else if (name == "suffixes") {
    options.suffixes = RequireText(name, value);
  } else if (name == "out") {
    options.out = RequireText(name, value);
  } else if (name == "trace-level") {
    // The bound keeps the number within 32 bits, so the cast to int loses nothing.
    options.traceLevel = static_cast<int>(
        ParseNumber(name, GivenValue(name, value), std::numeric_limits<int32_t>::max()));
  } else if (const SettingField* setting = FindSettingField(name)) {
    // The arrow binds tighter than ".*", so this selects the member named by setting->member
    // within options.settings.
    options.settings.*setting->member = ParseNumber(name, GivenValue(name, value), setting->max);
  } else if (const LimitField* limit = FindLimitField(name)) {
    options.limits.*limit->member = ParseNumber(name, GivenValue(name, value), kAny);
    // Records that the option was present, not that it changed anything: even --addedCount=0 makes
    // a tags run fail.
    limitsGiven = true;
  } else {
    throw UsageError("unknown option --" + std::string(name));
  }
}

}  // namespace

Settings DefaultSettings() {
  Settings settings;
  // Sets only the members that have a table row.
  for (const SettingField& field : kSettingFields) settings.*field.member = field.fallback;
  return settings;
}

Options ParseCommandLine(const std::vector<std::string>& args) {
  Options options;
  options.settings = DefaultSettings();
  std::optional<Run> run;
  bool limitsGiven = false;
  // A separate first pass lets help win over any error, wherever it stands: "diffs --bogus --help"
  // returns normally. The run and the corpus are then unchecked, so the caller must test `help`
  // before using them.
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return options;
    }
  }
  for (const std::string& arg : args) {
    // An argument with a single dash, other than -h, is no option here and is judged as a run
    // name.
    if (arg.rfind("--", 0) == 0) {
      const std::string_view text(arg);
      // The first "=" splits the argument, so "--out=a=b" has the value "a=b".
      const size_t equals = text.find('=');
      std::optional<std::string_view> value;
      if (equals != std::string_view::npos) value = text.substr(equals + 1);
      // For "--minOrgDomains=3", `equals` is 15 and the name is the 13 characters from position 2.
      // Without "=", `equals` is npos and the count stays huge, which substr cuts to the end of
      // the text. The leading dashes keep `equals` from being below 2.
      ApplyOption(text.substr(2, equals - 2), value, options, limitsGiven);
    } else if (run) {
      // A second run name is refused even when it repeats the first.
      throw UsageError("unexpected argument \"" + arg + "\"");
    } else if (arg == "diffs" || arg == "tags") {
      run = arg == "diffs" ? Run::Diffs : Run::Tags;
    } else {
      throw UsageError("the run is diffs or tags, not \"" + arg + "\"");
    }
  }
  if (!run) throw UsageError("missing run: diffs or tags");
  if (options.corpus.empty()) throw UsageError("missing --corpus=DIR");
  // This waits until all arguments are read, since the run may come after the limits.
  if (*run == Run::Tags && limitsGiven) {
    throw UsageError("the limits (--addedCount ... --changedLength) belong to the diffs run");
  }
  options.run = *run;
  return options;
}

std::string UsageText() {
  // The defaults named in this part are typed by hand and must be kept in step with Options; those
  // of the settings below come from the table.
  std::string text =
      "usage: template_generator diffs|tags --corpus=DIR [--encoding=string|base64|hex]\n"
      "         [--suffixes=FILE] [--out=FILE] [--trace-level=N] [--FIELD=N ...]\n"
      "\n"
      "Learns HTML node templates from a directory of saved pages (NAME.ur holding a page's\n"
      "URL, NAME.html the page) and writes one JSON document: \"templates\", rule-file entries\n"
      "named by their reference page's hash, and \"generated\", what each template was learnt\n"
      "from.\n"
      "\n"
      "runs:\n"
      "  diffs                 groups pages by the differences of their node sequences\n"
      "  tags                  groups pages of equal node keys\n"
      "\n"
      "options:\n"
      "  --corpus=DIR          the directory of saved pages (its subdirectories are not read)\n"
      "  --encoding=E          how the page files are stored: string (default), base64, hex\n"
      "  --suffixes=FILE       public-suffix rules, one a line (\"com\", \"co.uk\", \"*.ck\",\n"
      "                        \"!www.ck\"; blank lines and \"//\" lines skipped); without it a\n"
      "                        host's last two labels are its registrable domain\n"
      "  --out=FILE            where the JSON goes (default standard output)\n"
      "  --trace-level=N       highest trace level written to standard error (default 700)\n"
      "  --help                this text\n"
      "\n"
      "settings (--FIELD=N; default in brackets):\n";
  for (const SettingField& field : kSettingFields) {
    std::string line = "  --" + std::string(field.name) + "=N";
    // Pads to column 34 so that the meanings line up: "  --minOrgDomains=N" has 19 characters and
    // gets 15 spaces. A name too long for the column still gets one space.
    line.resize(std::max<size_t>(line.size() + 1, 34), ' ');
    text += line + field.meaning + " [" + std::to_string(field.fallback) + "]\n";
  }
  // The limits are listed by hand, so a new row in kLimitFields needs its name added here too.
  text +=
      "\n"
      "limits of the diffs run (--FIELD=N; default 0, so only pages of equal structure group):\n"
      "  --addedCount, --deletedCount, --changedCount    runs of nodes added, deleted, both\n"
      "  --addedMaxLength, --deletedMaxLength            longest added, deleted run\n"
      "  --addedLength, --deletedLength, --changedLength nodes added, deleted, both\n"
      "\n"
      "exit status: 0 the run finished (also with no template), 1 it failed, 2 bad command line\n";
  return text;
}

}  // namespace template_generator
