// Fake host database storage: named items held in memory, listed by ListItems, opened by
// OpenItem, and read through the storage's own stream factory (IStorageIoFactory, which a test
// registers on its locator) as a fresh FakeStream per OpenIO. Each call can fail on demand, each
// new stream can be set up (short reads, failures) before it is handed out, and every open is
// logged. Test support only; thread-safe.
#ifndef TESTING_FAKE_HOST_FAKE_STORAGE_H_
#define TESTING_FAKE_HOST_FAKE_STORAGE_H_

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host_api/app_core/storage.h"
#include "testing/fake_host/fake_object.h"
#include "testing/fake_host/fake_stream.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace fake_host {

// The item OpenItem hands out: it only names its content.
class FakeStorageItem final : public FakeObject<tova::IObject> {
 public:
  explicit FakeStorageItem(std::u16string name) : name(std::move(name)) {}
  const std::u16string name;
};

class FakeStorage : public FakeObject<app_core::service_manager::IStorage,
                                      app_core::service_manager::IStorageIoFactory> {
 public:
  using StreamSetup = std::function<void(FakeStream&)>;

  FakeStorage() = default;
  FakeStorage(const FakeStorage&) = delete;
  FakeStorage& operator=(const FakeStorage&) = delete;

  // Adds or replaces an item (listed and openable).
  void Put(std::u16string_view name, std::string_view bytes);
  // Lists `name` without content: OpenItem of it fails with eNotFound.
  void ListOnly(std::u16string_view name);
  void Remove(std::u16string_view name);

  // ListItems of any path gives every listed name (in name order).
  tova::result_code_t ListItems(const tova::string16_t& path,
                                tova::types::vector_t<tova::string16_t>& names) override;
  tova::result_code_t OpenItem(const tova::string16_t& name, uint32_t reserved,
                               tova::IObject** item) override;
  // A new stream over the item's bytes; `item` must come from this storage's OpenItem.
  tova::result_code_t OpenIO(tova::IObject* item, tova::IIO** io) override;

  // Failures: every ListItems, or every OpenItem / OpenIO of `name`, gives `code`.
  void FailListItems(tova::result_code_t code);
  void FailOpenItem(std::u16string_view name, tova::result_code_t code);
  void FailOpenIO(std::u16string_view name, tova::result_code_t code);
  // Runs on every stream OpenIO makes (for every item with an empty name).
  void SetStreamSetup(std::u16string_view name, StreamSetup setup);

  app_core::service_manager::IStorageIoFactory* AsIoFactory() { return this; }
  // "OpenItem <name>" and "OpenIO <name>" in call order (names in UTF-8; ASCII expected).
  std::vector<std::string> OpenLog() const;
  void ClearOpenLog();
  // Every stream OpenIO made, in open order (owned by the storage).
  std::vector<FakeStream*> Streams() const;
  // Streams and items still referenced by the module (0 when balanced).
  int LiveReferences() const;

 private:
  struct Item {
    bool hasContent = true;
    std::string bytes;
  };

  mutable std::mutex m_mutex;
  std::map<std::u16string, Item> m_items;
  std::map<std::u16string, tova::result_code_t> m_openItemFailures;
  std::map<std::u16string, tova::result_code_t> m_openIoFailures;
  std::map<std::u16string, StreamSetup> m_setups;
  tova::result_code_t m_listFailure = 0;
  std::vector<std::string> m_openLog;
  std::vector<std::unique_ptr<FakeStorageItem>> m_openedItems;
  std::vector<std::unique_ptr<FakeStream>> m_streams;
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_STORAGE_H_
