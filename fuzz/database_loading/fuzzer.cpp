// Three byte strings as the database files of a storage, loaded by a session factory that has
// already loaded a good set. Input: byte 0 bit 0 turns on short reads of at most 1 + bits 1-3
// bytes; bytes 1-2 and 3-4 are the little-endian sizes of the rule and the hash file; the rest
// is the data file. Every load ends in sOk or an error code; a failed load leaves the good set
// current; every stream, item and host reference is given back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/check.h"
#include "host_api/app_core/object_state.h"
#include "source/component/service/create_session_factory.h"
#include "testing/fake_host/fake_host.h"
#include "testing/fake_host/fake_storage.h"
#include "tools/database_builder/database_builder.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/result_codes.h"

namespace {

using fuzz::Require;

const database_builder::DatabaseSet& GoodSet() {
  static const database_builder::DatabaseSet set = database_builder::BuildDatabaseSetFromText(R"({
    "rules": {"db_version": 1, "db_timestamp": 1, "db_commit": "good", "templates": [],
              "rules": [{"n": "white", "v": 1, "w": 1, "s": 0, "m": ["matchTrustedDomain"]}]},
    "providers": [{"name": "trusted_domains",
                   "items": [{"value": "bank.example", "check": 3, "silent": false}]}]})");
  return set;
}

void Put(fake_host::FakeStorage& storage, const std::string& rule, const std::string& hash,
         const std::string& data) {
  storage.Put(u"mardel_rule.dat", rule);
  storage.Put(u"mardel_hash.dat", hash);
  storage.Put(u"mardel_data.dat", data);
}

bool TrustsTheGoodDomain(ostrel::mardel::ISessionFactory3* factory) {
  tova::ObjectPtr<ostrel::mardel::detail::IFeatureChecker> checker;
  Require(factory->QueryInterface(ostrel::mardel::detail::IFeatureChecker::IID,
                                  checker.put_void()) == tova::sOk);
  bool matched = false;
  Require(checker->CheckFeature("https://www.bank.example/", ostrel::mardel::detail::TrustedDomain,
                                &matched) == tova::sOk);
  return matched;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const bool shortReads = (data[0] & 1) != 0;
  const uint32_t readLimit = 1 + ((data[0] >> 1) & 7);
  const char* bytes = reinterpret_cast<const char*>(data) + 5;
  size_t left = size - 5;
  const size_t ruleSize = std::min<size_t>(left, data[1] | (data[2] << 8));
  const std::string rule(bytes, ruleSize);
  left -= ruleSize;
  const size_t hashSize = std::min<size_t>(left, data[3] | (data[4] << 8));
  const std::string hash(bytes + ruleSize, hashSize);
  const std::string dataFile(bytes + ruleSize + hashSize, left - hashSize);

  fake_host::FakeStorage storage;
  {
    fake_host::FakeHost host;
    host.tracer.SetMaxLevel(300);
    host.locator.Register(app_core::service_manager::IStorageIoFactory::IID, storage.AsIoFactory());
    {
      auto factory = tova::ObjectPtr<ostrel::mardel::ISessionFactory3>::Adopt(
          ostrel::mardel::CreateSessionFactory(host.locator.AsPrimary()));
      tova::ObjectPtr<app_core::service_manager::IStorageObjectState> storageState;
      Require(factory->QueryInterface(app_core::service_manager::IStorageObjectState::IID,
                                      storageState.put_void()) == tova::sOk);
      const database_builder::DatabaseSet& good = GoodSet();
      Put(storage, good.rule, good.hash, good.data);
      Require(storageState->SetStorage(&storage) == tova::sOk);

      Put(storage, rule, hash, dataFile);
      if (shortReads) {
        storage.SetStreamSetup(
            u"", [readLimit](fake_host::FakeStream& stream) { stream.SetReadLimit(readLimit); });
      }
      const tova::result_code_t result = storageState->SetStorage(&storage);
      Require(result == tova::sOk || result < 0);
      if (result < 0) Require(TrustsTheGoodDomain(factory.get()));
    }
    Require(storage.LiveReferences() == 0);
    Require(host.Balanced());
  }
  return 0;
}
