// mardel_host run as the run command runs it: its report and exit codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/database_builder/database_builder.h"
#include "tools/mardel_host/tests/host_process.h"

namespace {

using mardel_host::testing::HostRun;
using mardel_host::testing::RunHost;

// Runs the built program as a separate process for each command line and compares exit code,
// standard output and standard error with what is expected. Reports are searched for fragments, so
// lines that may vary do not matter, while the exit code must match exactly: 0 for success, 1 for
// a failed run, 2 for a usage error and 4 for a module that does not load. Tests that need a
// database or a page build them in a temporary directory named after the process id and remove it
// at the end.
std::string Module() { return mardel_host::testing::ModuleOption(); }

TEST(MardelHostRunTest, InfoReportsExportsVersionEveryClassAndUnload) {
  // Without a command the program acts as for info, and the module option may stand before or
  // after the command.
  for (const std::string& args : {Module(), Module() + " info", "info " + Module()}) {
    SCOPED_TRACE(args);
    const HostRun run = RunHost(args);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    // Fragments ending in "0x" or in a colon leave the value after them open. The number in a
    // sender's name is its class id in decimal: 0x0854c37d is 139772797 and 0x1b622bd4 is
    // 459418580.
    for (const char* expected : {
             "load: ok\n",
             "  tovaGetObjectFactory: present\n",
             "  tovaCanUnloadModule: present\n",
             "  tovaModuleVersion: present\n",
             "  record version: 1\n",
             "    $ProductVersion: ",
             "  0x0b301cbf ostrel::mardel::AntiPhishingService: 0x",
             "  0xc8de99fc ostrel::mardel::SessionFactory: 0x",
             "  0x3ec85b27 ostrel::mardel::detail::SessionFactoryAuditMode: 0x",
             "  0x0854c37d user-feedback sender "
             "ostrel::anti_phishing::AntiPhishingSender2<139772797>: "
             "0x00000000 (No error): factory available; CreateInstance: 0x00000000 (No error)\n"
             "    0x80eef636 ostrel::anti_phishing::IAntiPhishingSender2: answered\n"
             "    0xe469685b ostrel::ILogicRedirector<IAntiPhishingSender2, 3832113243>: answered\n"
             "    0xa04e6db0 app_core::service_manager::IObjectState: answered\n",
             "  0x1b622bd4 user-feedback sender "
             "ostrel::anti_phishing::AntiPhishingSender2<459418580>: "
             "0x00000000 (No error): factory available; CreateInstance: 0x00000000 (No error)\n"
             "    0x80eef636 ostrel::anti_phishing::IAntiPhishingSender2: answered\n",
             "can unload: 0x00000000 (No error)\n",
             "host references: balanced\n",
         }) {
      EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    }
  }
}

// No database is given here, so the session has nothing to detect and the expected flags and
// weight are zero. The line "answered by: the newer instance" is the proof of forwarding: the
// factory came from the older instance but has the newer one's address.
TEST(MardelHostRunTest, ServiceHandOverAndMailSession) {
  const HostRun run = RunHost(Module() + " service");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  for (const char* expected : {
           "Verify(older) on the newer instance: 0x00000000 (No error)\n",
           "Init(older) on the newer instance: 0x00000000 (No error)\n",
           "  answered by: the newer instance\n",
           "CreateMailSession: 0x00000000 (No error)\n",
           "phishingDetected = 0, confirmedVerdict = 0\n",
           "silentVerdict = 1, confidence = 0, weight = 0.000000, target = {}, dbstamp = 0\n",
           "can unload: 0x00000000 (No error)\n",
           "host references: balanced\n",
       }) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
}

TEST(MardelHostRunTest, LoadPrintsTheDatabaseIdentity) {
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("mardel_host_load_" + std::to_string(getpid()));
  // Creates both levels at once: the parent will receive the database, and the subdirectory stays
  // empty for the failing run.
  std::filesystem::create_directories(directory / "empty");
  // A set without templates or rules is enough, since only the commit and timestamp are looked for
  // in the report.
  const database_builder::DatabaseSet set = database_builder::BuildDatabaseSetFromText(R"({
      "rules": {"db_version": 3, "db_timestamp": 1700000001, "db_commit": "host-test",
                "templates": [], "rules": []}})");
  database_builder::WriteDatabaseSet(set, directory.string());
  // A dangling link beside the files is not among the items and fails no listing.
  std::filesystem::create_symlink(directory / "missing.dat", directory / "dangling.dat");
  // The path is quoted because RunHost passes its argument to a shell.
  HostRun run = RunHost(Module() + " load '" + directory.string() + "'");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  for (const char* expected : {
           "session factory: 0x00000000 (No error)\n",
           "record management and page samples use the module's stubs\n",
           "): 0x00000000 (No error)\n",
           "database: commit host-test, timestamp 1700000001",
           "host references: balanced\n",
       }) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
  // The same command over a directory without files must fail with the module's code, and the
  // references must balance on that path too.
  run = RunHost(Module() + " load '" + (directory / "empty").string() + "'");
  EXPECT_EQ(run.exit_code, 1) << run.out;
  EXPECT_NE(run.out.find("): 0x80000069 (Bases corrupted)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("host references: balanced\n"), std::string::npos) << run.out;
  // Leaving out the directory is a usage error, which has a different exit code from a failed
  // load.
  run = RunHost(Module() + " load");
  EXPECT_EQ(run.exit_code, 2) << run.out;
  std::filesystem::remove_all(directory);
}

// Opens a session for a page that contains the one substring the database knows, then for a URL
// that the module refuses. Both runs use the same database and page, so the URL alone accounts for
// the different outcome.
TEST(MardelHostRunTest, SessionAnswersForAPage) {
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("mardel_host_session_" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  // The single rule refers to the substring matcher, and the provider supplies its text, "verify
  // now", marked as not silent. The expected answers follow from this: phishingDetected = 1 and
  // silentVerdict = 0.
  const database_builder::DatabaseSet set = database_builder::BuildDatabaseSetFromText(R"({
      "rules": {"db_version": 1, "db_timestamp": 1700000000, "db_commit": "session-test",
                "templates": [],
                "rules": [{"n": "phish", "v": 1, "w": 0, "s": 0,
                           "m": ["matchHasSubstringsNormalized"]}]},
      "providers": [{"name": "substrings",
                     "items": [{"value": "verify now", "check": 2, "silent": false}]}]})");
  database_builder::WriteDatabaseSet(set, directory.string());
  const std::filesystem::path page = directory / "page.html";
  // Exactly 43 bytes with no line break at the end: 15 for the opening tags, 10 for the text and
  // 18 for the closing tags. The AppendHtml line below expects this count, so changing the page
  // means changing it too.
  std::ofstream(page) << "<html><body><p>verify now</p></body></html>";
  const std::string prefix = Module() + " session '" + directory.string() + "' ";
  HostRun run = RunHost(prefix + "https://evil.example/ '" + page.string() + "'");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  for (const char* expected : {
           "CreateSessionWithHeaders(https://evil.example/): 0x00000000 (No error)\n",
           "  AppendHtml(43 bytes): 0x00000000 (No error)\n",
           "  GetVerdict: 0x00000000 (No error): phishingDetected = 1, confirmedVerdict = 0\n",
           "  GetHeuristicVerdictInfo: 0x00000000 (No error): silentVerdict = 0",
           "host references: balanced\n",
       }) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
  // The bracket of the IPv6 address is not closed. The quotes keep the shell from treating it as a
  // file name pattern.
  run = RunHost(prefix + "'http://[::1/' '" + page.string() + "'");
  EXPECT_EQ(run.exit_code, 1) << run.out;
  // The fragment starts at the closing parenthesis so that it matches the code without repeating
  // the URL.
  EXPECT_NE(run.out.find("): 0x80000151"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("host references: balanced\n"), std::string::npos) << run.out;
  // With the page left out only two arguments remain, and the command needs three.
  EXPECT_EQ(RunHost(prefix + "https://evil.example/").exit_code, 2);
  std::filesystem::remove_all(directory);
}

// Usage errors and files that cannot be read are reported on standard error alone; a file that
// cannot be read fails the run (1), a bad command line is a usage error (2).
TEST(MardelHostRunTest, NeverPretends) {
  // One command line with its expected outcome; both streams are checked in every case.
  struct Case {
    std::string args;
    int exit_code;
    std::string out;  // found in standard output; empty: standard output stays empty
    std::string err;  // found in standard error; empty: standard error stays empty
  };
  // An empty expected output also shows that the command stopped before loading the module, since
  // "load: ok" would otherwise appear. In the certificate case /dev/null serves as a readable
  // page, so the certificate is the only file that fails. The cases with a relative page.html
  // expect a usage error whether or not such a file exists. A module that cannot be loaded is
  // reported on standard output, unlike the other failures, and --help needs no module.
  const std::vector<Case> cases = {
      {Module() + " scan https://example.test/ /nonexistent/page.html", 1, "",
       "scan: cannot read /nonexistent/page.html\n"},
      {Module() + " scan https://example.test/ /dev/null --certificate /nonexistent/leaf.der", 1,
       "", "scan: cannot read /nonexistent/leaf.der\n"},
      {Module() + " session /nonexistent https://example.test/ /nonexistent/page.html", 1, "",
       "session: cannot read /nonexistent/page.html\n"},
      {Module() + " scan https://example.test/", 2, "", "scan: needs a URL and a page file\n"},
      {Module() + " scan https://example.test/ page.html --certificate", 2, "",
       "scan: --certificate needs a value\n"},
      {Module() + " scan https://example.test/ page.html --colour", 2, "",
       "scan: unknown option: --colour\n"},
      {Module() + " session https://example.test/", 2, "",
       "session: needs a database directory, a URL and a page file\n"},
      {Module() + " load", 2, "", "load: needs one database directory\n"},
      {Module() + " service extra", 2, "", "service: unexpected argument: extra\n"},
      {Module() + " info extra", 2, "", "info: unexpected argument: extra\n"},
      {Module() + " samples extra", 2, "", "samples: unexpected argument: extra\n"},
      {Module() + " samples --databases", 2, "", "samples: --databases needs a value\n"},
      {"--module /nonexistent/libmardel.so", 4, "load: failed: ", ""},
      {"--help", 0, "usage: mardel_host --module PATH", ""},
      {"", 2, "", "mardel_host: --module PATH is required\n"},
      {Module() + " frobnicate", 2, "", "mardel_host: unknown command: frobnicate\n"},
      {Module() + " --trace-level x", 2, "", "mardel_host: --trace-level needs a number"},
      {"--module", 2, "", "mardel_host: --module needs a value\n"},
  };
  for (const Case& c : cases) {
    // Names the command line in a failure message, since all cases share the same checks.
    SCOPED_TRACE(c.args);
    const HostRun run = RunHost(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
    // Puts each expected text beside the stream it belongs to, so one body checks both.
    for (const auto& [expected, got] : {std::pair(c.out, run.out), std::pair(c.err, run.err)}) {
      // Needs its own branch because searching for an empty string succeeds in any text and would
      // let unexpected output pass.
      if (expected.empty()) {
        EXPECT_EQ(got, "");
      } else {
        EXPECT_NE(got.find(expected), std::string::npos) << expected << "\n" << got;
      }
    }
  }
}

// Gives the scan a readable page but a database directory that holds only that page, so the first
// call to fail is SetStorage, and the report must name it.
TEST(MardelHostRunTest, ScanNamesTheFailingCall) {
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("mardel_host_scan_" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  const std::filesystem::path page = directory / "page.html";
  std::ofstream(page) << "<html><body><p>hello</p></body></html>";
  // A directory without database files: the service refuses the storage.
  const HostRun run = RunHost(Module() + " scan https://example.test/ '" + page.string() +
                              "' --databases '" + directory.string() + "'");
  EXPECT_EQ(run.exit_code, 1) << run.out;
  // The leading line break requires the message to start a line of its own, after earlier output.
  EXPECT_NE(run.out.find("\nscan: failed: SetStorage: 0x80000069 (Bases corrupted)\n"),
            std::string::npos)
      << run.out;
  // A scan that failed must not go on to print statistics.
  EXPECT_EQ(run.out.find("statistics"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("host references: balanced\n"), std::string::npos) << run.out;
  std::filesystem::remove_all(directory);
}

}  // namespace
