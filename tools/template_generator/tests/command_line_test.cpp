/*
 * Feeds argument lists straight to ParseCommandLine and checks either the Options it returns or
 * the exact text of the UsageError it throws. The first two tests cover accepted lines, with
 * everything given and then with almost nothing; the last two cover refused ones, from tables of
 * arguments and messages. Because messages are compared whole, a change of wording in the parser
 * has to be repeated here.
 */
#include "tools/template_generator/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace template_generator {
namespace {

using web_analysis::DataType;

// Nearly every number is different, so a value stored in the wrong field shows up. The run name
// stands after an option, which shows that it need not come first. Two fields get the largest
// value they accept, 2147483647 and 18446744073709551615, and maxTextLength is given twice, first
// 2 and then 7.
TEST(CommandLineTest, OptionsAndFieldsByName) {
  const Options options = ParseCommandLine({"--encoding=base64",
                                            "diffs",
                                            "--corpus=/pages",
                                            "--suffixes=psl.txt",
                                            "--out=t.json",
                                            "--trace-level=500",
                                            "--maxAttributeValueLength=2147483647",
                                            "--maxTextLength=2",
                                            "--maxAttributePositions=3",
                                            "--maxTextPositions=4",
                                            "--minHtmlsAtGroup=5",
                                            "--minOrgDomains=6",
                                            "--minNodesAtHtml=18446744073709551615",
                                            "--addedCount=11",
                                            "--deletedCount=12",
                                            "--changedCount=13",
                                            "--addedMaxLength=14",
                                            "--deletedMaxLength=15",
                                            "--addedLength=16",
                                            "--deletedLength=17",
                                            "--changedLength=18",
                                            "--maxTextLength=7"});
  EXPECT_FALSE(options.help);
  EXPECT_EQ(options.run, Run::Diffs);
  EXPECT_EQ(options.corpus, "/pages");
  EXPECT_EQ(options.encoding, DataType::Base64);
  EXPECT_EQ(options.suffixes, "psl.txt");
  EXPECT_EQ(options.out, "t.json");
  EXPECT_EQ(options.traceLevel, 500);
  const auto& s = options.settings;
  EXPECT_EQ(s.maxAttributeValueLength, 2147483647u);
  EXPECT_EQ(s.maxTextLength, 7u);  // the last one given
  EXPECT_EQ(s.maxAttributePositions, 3u);
  EXPECT_EQ(s.maxTextPositions, 4u);
  EXPECT_EQ(s.minHtmlsAtGroup, 5u);
  EXPECT_EQ(s.minOrgDomains, 6u);
  EXPECT_EQ(s.minNodesAtHtml, UINT64_MAX);
  const auto& l = options.limits;
  // The limits are listed in the order of their options above, so 11 to 18 must come back in
  // sequence; two swapped fields would break it.
  EXPECT_EQ(
      std::vector<uint64_t>({l.addedCount, l.deletedCount, l.changedCount, l.addedMaxLength,
                             l.deletedMaxLength, l.addedLength, l.deletedLength, l.changedLength}),
      std::vector<uint64_t>({11, 12, 13, 14, 15, 16, 17, 18}));
}

TEST(CommandLineTest, DefaultsAreTheUsageTextsAndLimitsAreZero) {
  // The run and the corpus are the required parts; the encoding is added to cover the hex name.
  // Everything else has to come from defaults.
  const Options options = ParseCommandLine({"tags", "--corpus=d", "--encoding=hex"});
  EXPECT_EQ(options.run, Run::Tags);
  EXPECT_EQ(options.encoding, DataType::Hex);
  EXPECT_EQ(options.traceLevel, 700);
  EXPECT_TRUE(options.suffixes.empty());
  EXPECT_TRUE(options.out.empty());
  const auto& l = options.limits;
  // The fields are unsigned, so no negative value can cancel another, and short of a wrap-around
  // the sum is 0 only when all eight are.
  EXPECT_EQ(l.addedCount + l.deletedCount + l.changedCount + l.addedMaxLength + l.deletedMaxLength +
                l.addedLength + l.deletedLength + l.changedLength,
            0u);
  // Compared with DefaultSettings and not with literal numbers, so a changed default needs no
  // change here.
  const web_analysis::classification::Settings d = DefaultSettings();
  const auto& s = options.settings;
  EXPECT_EQ(std::vector<uint64_t>({s.maxAttributeValueLength, s.maxTextLength,
                                   s.maxAttributePositions, s.maxTextPositions, s.minHtmlsAtGroup,
                                   s.minOrgDomains, s.minNodesAtHtml}),
            std::vector<uint64_t>({d.maxAttributeValueLength, d.maxTextLength,
                                   d.maxAttributePositions, d.maxTextPositions, d.minHtmlsAtGroup,
                                   d.minOrgDomains, d.minNodesAtHtml}));
  // The bracketed numbers are built from the same defaults, so the usage text has to follow them.
  // Each fragment is looked up by itself anywhere in the text. The 700 is a literal and has to
  // agree with the trace level expected above.
  const std::string usage = UsageText();
  for (const std::string& line : std::vector<std::string>{
           "--maxAttributeValueLength=N", "[" + std::to_string(d.maxAttributeValueLength) + "]",
           "--minOrgDomains=N", "[" + std::to_string(d.minOrgDomains) + "]", "--changedLength",
           "(default 700)"}) {
    EXPECT_NE(usage.find(line), std::string::npos) << line;
  }
  // --help wins wherever it stands.
  EXPECT_TRUE(ParseCommandLine({"diffs", "--bogus", "--help"}).help);
  // Without help this line would be refused for its missing run, so help also has to come before
  // the check for required parts.
  EXPECT_TRUE(ParseCommandLine({"-h"}).help);
}

TEST(CommandLineTest, BadCommandLinesAreUsageErrors) {
  // Some rows fix which complaint comes first: an empty line lacks both run and corpus, and the
  // run is reported. An empty value and a missing "=" get different messages. Option names are
  // case-sensitive, and an unknown one is reported without its value, so --bogus=1 reads as
  // --bogus.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "missing run: diffs or tags"},
      {{"--corpus=d"}, "missing run: diffs or tags"},
      {{"diffs"}, "missing --corpus=DIR"},
      {{"diffs", "--corpus="}, "--corpus needs a value"},
      {{"diffs", "--corpus"}, "--corpus needs a value: --corpus=..."},
      {{"merge", "--corpus=d"}, "the run is diffs or tags, not \"merge\""},
      {{"diffs", "tags", "--corpus=d"}, "unexpected argument \"tags\""},
      {{"diffs", "--corpus=d", "--bogus"}, "unknown option --bogus"},
      {{"diffs", "--corpus=d", "--bogus=1"}, "unknown option --bogus"},
      {{"diffs", "--corpus=d", "--maxtextlength=1"}, "unknown option --maxtextlength"},
      {{"diffs", "--corpus=d", "--reserved=1"}, "unknown option --reserved"},
      {{"diffs", "--corpus=d", "--encoding=binary"},
       "--encoding is string, base64 or hex, not \"binary\""},
      {{"tags", "--corpus=d", "--addedCount=1"},
       "the limits (--addedCount ... --changedLength) belong to the diffs run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      ParseCommandLine(c.args);
      // Reached only when the parser accepts the line. It records a failure without throwing, so
      // the handler below is not entered.
      ADD_FAILURE() << "no usage error";
    } catch (const UsageError& e) {
      // The message is a std::string, so this compares characters and not pointers.
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(CommandLineTest, MalformedNumbersAreUsageErrors) {
  // The second member is the upper bound as the message prints it. It also tells the loop below
  // which fields get the two extra values.
  const struct {
    std::string option;
    std::string max;
  } fields[] = {{"maxTextLength", "18446744073709551615"},
                {"maxAttributeValueLength", "2147483647"},
                {"trace-level", "2147483647"},
                {"changedLength", "18446744073709551615"}};
  for (const auto& field : fields) {
    // Each entry breaks one rule: no digits, a sign, a space on either side, trailing letters, a
    // hex prefix, a fraction, or a size beyond 64 bits. The last is one above the 64-bit maximum
    // and would wrap to 0 if overflow went unnoticed.
    std::vector<std::string> values = {"",
                                       "-1",
                                       "+1",
                                       " 1",
                                       "1 ",
                                       "1x",
                                       "0x10",
                                       "1.5",
                                       "99999999999999999999999",
                                       "18446744073709551616"};
    // Fields read as signed 32-bit values.
    if (field.max == "2147483647") values.insert(values.end(), {"2147483648", "4294967296"});
    // Of the two extra values, 2147483648 is one above the 32-bit bound, and 4294967296 has 32
    // zero low bits, so cutting it to 32 bits would yield an acceptable 0. Both are valid for the
    // 64-bit fields and are therefore not tried there.
    for (const std::string& value : values) {
      SCOPED_TRACE(field.option + "=" + value);
      try {
        // The run and the corpus are valid, so the number is the only thing left to refuse.
        ParseCommandLine({"diffs", "--corpus=d", "--" + field.option + "=" + value});
        ADD_FAILURE() << "no usage error";
      } catch (const UsageError& e) {
        // The value is quoted exactly as given, spaces included: for "1 " the message ends in not
        // "1 ".
        EXPECT_EQ(e.what(), "--" + field.option + " needs a decimal number from 0 to " + field.max +
                                ", not \"" + value + "\"");
      }
    }
  }
}

}  // namespace
}  // namespace template_generator
