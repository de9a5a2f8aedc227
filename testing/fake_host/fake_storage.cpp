/*
 * Serves named in-memory items through the two-step open a storage client performs: OpenItem turns
 * a name into an item object, and OpenIO turns that object into a stream. Failure codes and stream
 * setups are kept in maps by name and consulted during those calls. Opened items and streams stay
 * in the storage's own lists until it is destroyed, so LiveReferences can still count references
 * on them after the client has finished. One mutex guards all of this state.
 */
#include "testing/fake_host/fake_storage.h"

#include <utility>

namespace fake_host {

namespace {

constexpr tova::result_code_t kInvalidArgument = static_cast<tova::result_code_t>(0x80000046);
constexpr tova::result_code_t kItemNotFound = static_cast<tova::result_code_t>(0x8000004c);

std::string Narrow(std::u16string_view name) { return std::string(name.begin(), name.end()); }

std::u16string_view View(const tova::string16_t& text) { return {text.data(), text.size()}; }

}  // namespace

void FakeStorage::Put(std::u16string_view name, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Replacing an item leaves failures and setups for that name in force, since they live in
  // separate maps.
  m_items[std::u16string(name)] = Item{true, std::string(bytes)};
}

void FakeStorage::ListOnly(std::u16string_view name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_items[std::u16string(name)] = Item{false, std::string()};
}

void FakeStorage::Remove(std::u16string_view name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_items.erase(std::u16string(name));
}

tova::result_code_t FakeStorage::ListItems(const tova::string16_t& /*path*/,
                                           tova::types::vector_t<tova::string16_t>& names) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Only negative codes count as a failure, so setting 0 restores normal listing. Names are
  // appended, and whatever the caller's vector already held stays.
  if (m_listFailure < 0) return m_listFailure;
  for (const auto& [name, item] : m_items) {
    names.push_back(tova::string16_t(name.data(), name.size()));
  }
  return 0;
}

tova::result_code_t FakeStorage::OpenItem(const tova::string16_t& name, uint32_t /*reserved*/,
                                          tova::IObject** item) {
  if (item == nullptr) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::u16string key(View(name));
  // Logged before the outcome is known, so failed opens appear in the log as well.
  m_openLog.push_back("OpenItem " + Narrow(key));
  auto failure = m_openItemFailures.find(key);
  if (failure != m_openItemFailures.end()) return failure->second;
  auto found = m_items.find(key);
  // A name added by ListOnly is listed but ends here, as if it had vanished between listing and
  // opening.
  if (found == m_items.end() || !found->second.hasContent) return kItemNotFound;
  // Each open makes a separate object, even for the same name. Its count starts at 0, so the
  // AddRef below leaves exactly the caller's one reference.
  m_openedItems.push_back(std::make_unique<FakeStorageItem>(key));
  *item = m_openedItems.back().get();
  (*item)->AddRef();
  return 0;
}

tova::result_code_t FakeStorage::OpenIO(tova::IObject* item, tova::IIO** io) {
  if (item == nullptr || io == nullptr) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(m_mutex);
  const FakeStorageItem* opened = nullptr;
  for (const auto& candidate : m_openedItems) {
    // The item is recognised by address among those opened here, compared as IObject pointers. A
    // foreign object is refused before anything is logged.
    if (static_cast<tova::IObject*>(candidate.get()) == item) opened = candidate.get();
  }
  if (opened == nullptr) return kInvalidArgument;
  m_openLog.push_back("OpenIO " + Narrow(opened->name));
  auto failure = m_openIoFailures.find(opened->name);
  if (failure != m_openIoFailures.end()) return failure->second;
  // Looked up again by name because the item may have been removed or replaced since OpenItem; the
  // stream gets the content present now.
  auto found = m_items.find(opened->name);
  if (found == m_items.end()) return kItemNotFound;
  m_streams.push_back(std::make_unique<FakeStream>(found->second.bytes));
  FakeStream& stream = *m_streams.back();
  // The setup for this name runs first and the one under the empty name second, so the general
  // setup can override the specific one. Both run with the mutex held and must not call back into
  // the storage.
  for (const std::u16string& key : {opened->name, std::u16string()}) {
    auto setup = m_setups.find(key);
    if (setup != m_setups.end()) setup->second(stream);
  }
  *io = stream.AsPrimary();
  stream.AddRef();
  return 0;
}

void FakeStorage::FailListItems(tova::result_code_t code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_listFailure = code;
}

void FakeStorage::FailOpenItem(std::u16string_view name, tova::result_code_t code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_openItemFailures[std::u16string(name)] = code;
}

void FakeStorage::FailOpenIO(std::u16string_view name, tova::result_code_t code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_openIoFailures[std::u16string(name)] = code;
}

void FakeStorage::SetStreamSetup(std::u16string_view name, StreamSetup setup) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_setups[std::u16string(name)] = std::move(setup);
}

std::vector<std::string> FakeStorage::OpenLog() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_openLog;
}

void FakeStorage::ClearOpenLog() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_openLog.clear();
}

std::vector<FakeStream*> FakeStorage::Streams() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<FakeStream*> streams;
  // The pointers stay valid until the storage is destroyed, even after the client has released its
  // streams.
  for (const auto& stream : m_streams) streams.push_back(stream.get());
  return streams;
}

int FakeStorage::LiveReferences() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Adds the storage's own count to those of its items and streams. A client still holding one
  // item and its stream, but not the storage, gives 0 + 1 + 1 = 2.
  int references = RefCount();
  for (const auto& item : m_openedItems) references += item->RefCount();
  for (const auto& stream : m_streams) references += stream->RefCount();
  return references;
}

}  // namespace fake_host
