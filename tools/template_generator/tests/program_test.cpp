// The built template_generator program: exit codes, what goes to standard output and error.
#include "tools/template_generator/program.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <sys/wait.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/template_generator/testing/page_families.h"
#include "tools/template_generator/testing/test_corpus.h"
#include "utils/files.h"

namespace template_generator {
namespace {

using template_generator_testing::CorpusPage;
using template_generator_testing::MakePageFamilies;
using template_generator_testing::SignInPage;
using template_generator_testing::TestCorpus;

// The captured result of one child process. exitCode stays -1 unless the shell reports a normal
// exit, so it cannot be mistaken for one of the codes 0, 1 and 2 that the tests expect.
struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the program with `args` (shell words), its output and error captured in files.
ProgramRun RunBinary(const std::string& args) {
  namespace fs = boost::filesystem;
  // unique_path puts a random hex digit in place of each percent sign, so test processes running
  // at the same time do not write over each other's captures.
  const fs::path base = fs::temp_directory_path() / fs::unique_path("program-%%%%-%%%%");
  const std::string out = base.string() + ".out";
  const std::string err = base.string() + ".err";
  // The program path and the capture files are quoted here, but args goes in as it is, so that the
  // shell splits it into words. A caller therefore puts its own single quotes around a path inside
  // args.
  const std::string command =
      std::string("'") + TEMPLATE_GENERATOR_PATH + "' " + args + " >'" + out + "' 2>'" + err + "'";
  ProgramRun run;
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code: on Linux an exit with 2 arrives as 512,
  // and WEXITSTATUS takes the 2 out of it. The macro has a meaning only when WIFEXITED holds.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Both files exist even when the program prints nothing, since the shell creates them for the
  // redirections before it starts the program. They must be read before the removal below.
  run.out = utils::ReadFile(out);
  run.err = utils::ReadFile(err);
  fs::remove(out);
  fs::remove(err);
  return run;
}

// Fills value and returns true only if the parse succeeds. The parser's own message is dropped, so
// a caller that wants a useful failure prints the text itself.
bool ParsesAsJson(const std::string& text, Json::Value& value) {
  std::istringstream in(text);
  std::string errors;
  return Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors);
}

// An empty part is found at index 0 of any text, so an empty expectation in the ExitCodes table
// demands nothing.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ProgramTest, RunsOnACorpus) {
  const TestCorpus corpus(MakePageFamilies().files);
  for (const char* run : {"diffs", "tags"}) {
    SCOPED_TRACE(run);
    const ProgramRun result =
        RunBinary(std::string(run) + " --corpus='" + corpus.Directory() + "'");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The leading newline ties 700 to the start of a line and also requires that some other line
    // was written before it.
    EXPECT_TRUE(Contains(result.err, "\n700 Generated 2 templates total with 6 matched urls from "))
        << result.err;
    EXPECT_TRUE(Contains(result.err, "500 File is not exists: [")) << result.err;
    Json::Value document;
    // ASSERT ends the test here, since the size checks below mean nothing without a parsed
    // document.
    ASSERT_TRUE(ParsesAsJson(result.out, document)) << result.out;
    EXPECT_EQ(document["templates"].size(), 2u);
    EXPECT_EQ(document["generated"].size(), 2u);
  }
}

// In-process runs for what the options change: the result's "generated" list.
Json::Value GeneratedOf(const std::vector<std::string>& args) {
  // RunProgram writes into string streams here, so no shell and no capture files are needed. The
  // checks are EXPECT because ASSERT returns without a value and would not compile in a function
  // that returns one. After a failed parse the list may look empty, but the failure is already
  // recorded.
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunProgram(args, out, err), kExitOk) << err.str();
  Json::Value document;
  EXPECT_TRUE(ParsesAsJson(out.str(), document)) << out.str();
  return document["generated"];
}

// Each option is tested by running one corpus with and without it, so the difference in the counts
// can only come from the option.
TEST(ProgramTest, EncodingAndSuffixRulesReachTheRun) {
  std::vector<CorpusPage> files = MakePageFamilies().files;
  for (CorpusPage& file : files) file.encoding = web_analysis::DataType::Base64;
  const TestCorpus encoded(files);
  for (const char* run : {"diffs", "tags"}) {
    SCOPED_TRACE(run);
    const std::string corpus = "--corpus=" + encoded.Directory();
    EXPECT_EQ(GeneratedOf({run, corpus, "--encoding=base64"}).size(), 2u);
    EXPECT_EQ(GeneratedOf({run, corpus}).size(), 0u);  // base64 text is no page
  }

  // Two pages below co.uk: one registrable domain without rules, two with them.
  const TestCorpus british(
      {CorpusPage{"p1", "https://x.co.uk/a", SignInPage("x.co.uk", "a", "A")},
       CorpusPage{"p2", "https://y.co.uk/b", SignInPage("y.co.uk", "b", "B")}});
  // The rules file lies in the corpus directory next to the pages, so it is also there in the runs
  // that do not name it.
  utils::WriteFile(british.Directory() + "/rules.dat", "// rules\nuk\nco.uk\n");
  for (const char* run : {"diffs", "tags"}) {
    SCOPED_TRACE(run);
    const std::string corpus = "--corpus=" + british.Directory();
    // Without rules both pages count as the one domain co.uk, which is below the default
    // minOrgDomains of 2. With the rule co.uk the domains are x.co.uk and y.co.uk, so the group
    // reaches the minimum.
    EXPECT_EQ(GeneratedOf({run, corpus}).size(), 0u);
    const Json::Value generated =
        GeneratedOf({run, corpus, "--suffixes=" + british.Directory() + "/rules.dat"});
    // The size must be asserted first, as the next line reads element 0.
    ASSERT_EQ(generated.size(), 1u);
    EXPECT_EQ(generated[0]["domains"], 2);
  }
}

// The limit 699 lies just below 700 and above 500, so it separates the two trace levels that the
// corpus is known to produce in RunsOnACorpus.
TEST(ProgramTest, OutputFileAndTraceLevel) {
  const TestCorpus corpus(MakePageFamilies().files);
  const std::string out = corpus.Directory() + "/templates.json";
  const ProgramRun result =
      RunBinary("tags --trace-level=699 --out='" + out + "' --corpus='" + corpus.Directory() + "'");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // With --out the document goes to the file alone, and standard output must stay empty.
  EXPECT_EQ(result.out, "");
  // Only the level-500 lines of the noise are left.
  EXPECT_FALSE(Contains(result.err, "700 ")) << result.err;
  EXPECT_TRUE(Contains(result.err, "500 File is not exists: [")) << result.err;
  Json::Value document;
  ASSERT_TRUE(ParsesAsJson(utils::ReadFile(out), document));
  EXPECT_EQ(document["generated"].size(), 2u);
}

// The table goes through the stages at which a run can lose its last candidate, and ends with a
// corpus that does give templates and so must print no line.
TEST(ProgramTest, SaysWhyNoTemplateWasGenerated) {
  const TestCorpus empty({});
  // One page is built from a p and the other from a div, which gives the two structure keys that
  // the expected line reports.
  const TestCorpus unlike({CorpusPage{"p1", "https://a.com/", "<p>one</p>"},
                           CorpusPage{"p2", "https://b.com/", "<div>two</div>"}});
  // Three sign-in pages of one structure on three registrable domains, 11 nodes each.
  const TestCorpus family({CorpusPage{"p1", "https://a.com/", SignInPage("a.com", "a", "A")},
                           CorpusPage{"p2", "https://b.com/", SignInPage("b.com", "b", "B")},
                           CorpusPage{"p3", "https://c.com/", SignInPage("c.com", "c", "C")}});
  // A varying text of more character references than the tags run's text build fixes.
  std::string references;
  // 120 references of five characters are 600 characters, so with its first letter each varying
  // text has 601, less than the 1000 that the case passes as maxTextLength.
  for (int i = 0; i < 120; ++i) references += "&amp;";
  const TestCorpus unbuildable(
      {CorpusPage{"p1", "https://a.com/", "<p>a" + references + "</p><p>fixed</p>"},
       CorpusPage{"p2", "https://b.com/", "<p>b" + references + "</p><p>fixed</p>"}});
  const std::string none = "template_generator: no template generated: ";
  // The minimums are inclusive: pages of 11 nodes pass minNodesAtHtml=11, and the group then falls
  // at minOrgDomains=4 with its three domains, while minNodesAtHtml=12 already stops it at the
  // nodes. The two runs need separate columns because only the tags line has the part about text
  // that is not buildable.
  const struct {
    std::vector<std::string> args;  // after the run
    std::string diffs;              // the line of each run; empty: templates, no line
    std::string tags;
  } cases[] = {
      {{"--corpus=" + empty.Directory()},
       none + "the corpus holds no usable page\n",
       none + "the corpus holds no usable page\n"},
      {{"--corpus=" + unlike.Directory()},
       none + "no two pages share a structure key (pages: 2, structure keys: 2)\n",
       none + "no two pages share a structure key (pages: 2, structure keys: 2)\n"},
      {{"--corpus=" + family.Directory(), "--minHtmlsAtGroup=4"},
       none + "no group reached minHtmlsAtGroup=4 pages whose differences may vary (pages: 3, "
              "structure keys: 1, most pages of one key: 3)\n",
       none + "no group reached minHtmlsAtGroup=4 pages whose differences may vary (pages: 3, "
              "structure keys: 1, most pages of one key: 3)\n"},
      {{"--corpus=" + family.Directory(), "--minOrgDomains=4", "--minNodesAtHtml=11"},
       none + "every group fell below a minimum (groups: 1, below minNodesAtHtml=11: 0, below "
              "minOrgDomains=4: 1)\n",
       none + "every group fell below a minimum (groups: 1, below minNodesAtHtml=11: 0, text not "
              "buildable: 0, below minOrgDomains=4: 1)\n"},
      {{"--corpus=" + family.Directory(), "--minNodesAtHtml=12"},
       none + "every group fell below a minimum (groups: 1, below minNodesAtHtml=12: 1, below "
              "minOrgDomains=2: 0)\n",
       none + "every group fell below a minimum (groups: 1, below minNodesAtHtml=12: 1, text not "
              "buildable: 0, below minOrgDomains=2: 0)\n"},
      {{"--corpus=" + unbuildable.Directory(), "--maxTextLength=1000", "--minNodesAtHtml=1"},
       "",
       none + "every group fell below a minimum (groups: 1, below minNodesAtHtml=1: 0, text not "
              "buildable: 1, below minOrgDomains=2: 0)\n"},
      {{"--corpus=" + family.Directory()}, "", ""},
  };
  for (const auto& c : cases) {
    for (const char* run : {"diffs", "tags"}) {
      // Trace level 0 silences the numbered trace lines, so standard error can be compared as a
      // whole and not just searched for a part.
      std::vector<std::string> args = {run, "--trace-level=0"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      // The inner parentheses make a std::string first; without them run + " " would add two
      // character pointers and not compile.
      SCOPED_TRACE(run + (" " + c.args.back()));
      std::ostringstream out;
      std::ostringstream err;
      // Finding no template is a finished run, so the exit code is kExitOk in every row.
      EXPECT_EQ(RunProgram(args, out, err), kExitOk);
      EXPECT_EQ(err.str(), std::string(run) == "diffs" ? c.diffs : c.tags);
    }
  }
  // With a limit, pages of other keys may group too: the key counts alone tell nothing.
  std::ostringstream out;
  std::ostringstream err;
  // This is the corpus that gave the structure key line in the table. With addedCount=1 the same
  // two keys no longer rule out a group, so the line must name minHtmlsAtGroup instead.
  EXPECT_EQ(
      RunProgram({"diffs", "--trace-level=0", "--corpus=" + unlike.Directory(), "--addedCount=1"},
                 out, err),
      kExitOk);
  EXPECT_EQ(err.str(), none +
                           "no group reached minHtmlsAtGroup=2 pages whose differences may vary "
                           "(pages: 2, structure keys: 2, most pages of one key: 1)\n");
}

// The codes seen here are 0 for a finished run or the help, 1 for a run that fails on a file or
// directory, and 2 for arguments that are refused. The corpus d in the row with the bad number
// need not exist, because the arguments are refused before it matters.
TEST(ProgramTest, ExitCodes) {
  const TestCorpus empty({});
  // Nothing creates this path, so it serves as an absent corpus, an absent rules file and an
  // absent parent directory for --out.
  const std::string missing = empty.Directory() + "/missing";
  const struct {
    std::string args;
    int exitCode;
    std::string err;  // a part of standard error
    std::string out;  // a part of standard output
  } cases[] = {
      // A run without templates has finished.
      {"diffs --corpus='" + empty.Directory() + "'", 0,
       "700 Generated 0 templates total with 0 matched urls from 0\n", "\"templates\" : []"},
      {"tags --corpus='" + missing + "'", 1,
       "template_generator: boost::filesystem::directory_iterator::construct: No such file or "
       "directory: \"" +
           missing + "\"\n",
       ""},
      {"diffs --corpus='" + empty.Directory() + "' --suffixes='" + missing + "'", 1,
       "template_generator: Can not open file: " + missing + "\n", ""},
      {"diffs --corpus='" + empty.Directory() + "' --out='" + missing + "/t.json'", 1,
       "Can not open file: ", ""},
      {"--bogus", 2,
       "template_generator: unknown option --bogus\n\nusage: template_generator "
       "diffs|tags",
       ""},
      {"diffs --corpus=d --minOrgDomains=two", 2,
       "--minOrgDomains needs a decimal number from 0 to 18446744073709551615, not \"two\"", ""},
      {"--help", 0, "", "usage: template_generator diffs|tags"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun result = RunBinary(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(Contains(result.err, c.err)) << result.err;
    EXPECT_TRUE(Contains(result.out, c.out)) << result.out;
    // The out column is empty for the failing rows and Contains accepts that for any output, so
    // the demand that a failed run prints nothing to standard output needs its own check.
    if (c.exitCode != 0) {
      EXPECT_EQ(result.out, "");
    }
  }
}

}  // namespace
}  // namespace template_generator
