// The anti-phishing service over the real session factory: the storage and update calls load
// database sets from the fake storage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_api/app_core/journal_info.h"
#include "source/component/tests/service_test_support.h"
#include "source/component/tests/session_factory_test_support.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace testing {
namespace {

using app_core::service_manager::IStorageUpdateDelegate;
using app_core::service_manager::JournalInfo;

TEST(AntiPhishingServiceLoadingTest, StorageAndUpdatesLoadDatabaseSets) {
  LoadingHost host;
  PutSet(host.storage, BuildSet("first"));
  Service service;
  ASSERT_EQ(CreateService(host.host.locator.AsPrimary(), &service), tova::sOk);
  ASSERT_EQ(service.primary->SetStorage(&host.storage), tova::sOk);
  EXPECT_EQ(host.storage.OpenLog().size(), 6u);
  EXPECT_TRUE(HasLine(host.host.tracer, 800, "mardel: SessionFactory with auditMode: 0"));
  EXPECT_TRUE(HasLine(host.host.tracer, 800, "mardel: LoadBases"));

  auto update = service.As<IStorageUpdateDelegate>();
  PutSet(host.storage, BuildSet("second"));
  JournalInfo journal = Journal({u"mardel_rule.dat"});
  EXPECT_EQ(update->VerifyUpdate(&host.storage, &journal), tova::sOk);
  EXPECT_EQ(host.storage.OpenLog().size(), 12u);
  EXPECT_EQ(update->HandleUpdate(&host.storage, &journal), tova::sOk);
  EXPECT_EQ(update->RollbackUpdate(), tova::sOk);
  EXPECT_FALSE(host.host.tracer.Contains("Handling skipped update"));
  EXPECT_EQ(update->HandleUpdate(&host.storage, &journal), tova::sOk);
  EXPECT_TRUE(HasLine(host.host.tracer, 700, "Handling skipped update"));

  // A broken update fails through the service and leaves the loaded set in place.
  host.storage.Remove(u"mardel_hash.dat");
  EXPECT_EQ(update->VerifyUpdate(&host.storage, &journal), tova::eBasesCorrupted);
  EXPECT_TRUE(HasLine(host.host.tracer, 300, "File mardel_hash.dat was not found!"));
  EXPECT_TRUE(HasCheckLine(host.host.tracer, "storageSetter->VerifyUpdate(storage, journalInfo)",
                           ResultTail(tova::eBasesCorrupted, "mardel VerifyUpdate() issue"),
                           "TOVA_SUCCEEDED(_result)"));
  update.reset();
  service.primary.reset();
  EXPECT_TRUE(host.Balanced());
}

TEST(AntiPhishingServiceLoadingTest, AStorageWithoutTheFilesKeepsTheFactory) {
  LoadingHost host;
  Service service;
  ASSERT_EQ(CreateService(host.host.locator.AsPrimary(), &service), tova::sOk);
  EXPECT_EQ(service.primary->SetStorage(&host.storage), tova::eBasesCorrupted);
  EXPECT_TRUE(HasLine(host.host.tracer, 300, "mardel: Not all files are present in the storage!"));
  EXPECT_TRUE(HasCheckLine(host.host.tracer, "storageSetter->SetStorage(storage)",
                           ResultTail(tova::eBasesCorrupted, "Storage is set unsuccessfully)"),
                           "TOVA_SUCCEEDED(_result)"));
  // The factory stays; an update then brings the files.
  PutSet(host.storage, BuildSet("late"));
  JournalInfo journal = Journal({u"mardel_data.dat"});
  auto update = service.As<IStorageUpdateDelegate>();
  EXPECT_EQ(update->VerifyUpdate(&host.storage, &journal), tova::sOk);
  EXPECT_EQ(update->HandleUpdate(&host.storage, &journal), tova::sOk);
  EXPECT_FALSE(host.host.tracer.Contains("Handling skipped update"));
  update.reset();
  service.primary.reset();
  EXPECT_TRUE(host.Balanced());
}

}  // namespace
}  // namespace testing
}  // namespace mardel
}  // namespace ostrel
