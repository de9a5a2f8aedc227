/*
 * Builds feature records around shared, const lists of items and keys. MakeFeatureInfo takes over
 * the caller's items and has MakeItemKeys digest each value when keys are wanted. A record joins
 * its name with the keys only when GetKeys is called, so a clone under another name reuses both
 * lists without hashing again.
 */
#include "engine/analysis/feature_info.h"

#include <utility>

#include "engine/sha256.h"
#include "utils/hex.h"

namespace phishing {
namespace {

constexpr size_t kItemKeyLength = 8;

using ItemList = std::list<IDataProvider::Item>;
using KeyList = std::vector<std::string>;

class FeatureInfo final : public IFeatureInfo {
 public:
  FeatureInfo(std::string name, std::shared_ptr<const ItemList> items,
              std::shared_ptr<const KeyList> keys)
      : name_(std::move(name)), items_(std::move(items)), keys_(std::move(keys)) {}

  const std::string& GetName() const override { return name_; }

  KeyList GetKeys() const override {
    // A null list means the bare name is reported; MakeFeatureInfo also leaves it null for a
    // record without items, which therefore still reports one name.
    if (!keys_) return {name_};
    KeyList names;
    names.reserve(keys_->size());
    for (const std::string& key : *keys_) names.push_back(name_ + "." + key);
    return names;
  }

  const ItemList& GetItems() const override { return *items_; }

  std::shared_ptr<IFeatureInfo> CloneWithName(const std::string& name) const override {
    return std::make_shared<FeatureInfo>(name, items_, keys_);
  }

 private:
  std::string name_;
  std::shared_ptr<const ItemList> items_;  // never null
  std::shared_ptr<const KeyList> keys_;    // null: no keys
};

std::string ItemKey(const std::string& value) {
  static const std::string kEmptyKey = Sha256EmptyHex().substr(0, kItemKeyLength);
  if (value.empty()) return kEmptyKey;
  const Sha256::DigestBytes digest = Sha256::Digest(value);
  // Each byte gives two hex digits, so 4 digest bytes make the 8 digits of a key.
  return utils::ToHex(digest.data(), kItemKeyLength / 2);
}

}  // namespace

void MakeItemKeys(ItemList::const_iterator begin, ItemList::const_iterator end, KeyList& keys) {
  for (; begin != end; ++begin) keys.push_back(ItemKey(begin->value));
}

std::shared_ptr<IFeatureInfo> MakeFeatureInfo(const std::string& name, ItemList&& items,
                                              bool computeKeys) {
  auto shared = std::make_shared<ItemList>(std::move(items));
  // Moving from a list leaves its content unspecified, so only this call guarantees the caller an
  // empty one.
  items.clear();
  std::shared_ptr<KeyList> keys;
  if (computeKeys && !shared->empty()) {
    keys = std::make_shared<KeyList>();
    keys->reserve(shared->size());
    MakeItemKeys(shared->cbegin(), shared->cend(), *keys);
  }
  return std::make_shared<FeatureInfo>(name, std::move(shared), std::move(keys));
}

}  // namespace phishing
