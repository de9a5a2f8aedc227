/*
 * Sorts a loaded database's items, templates and character pairs into tables that the matching
 * side reads later. For an item, MakeKey checks the names and folds the provider name,
 * FindOrCreateProvider finds or makes the target, and DecodeValue turns the encoded text into the
 * bytes the provider receives. The first item under a key settles the provider's class, so the
 * order of items matters. PrepareLookups belongs after the last item, because the inclusion
 * providers are combined there before the lookups are built.
 */
#include "engine/analyser_matches_settings.h"

#include <boost/archive/iterators/binary_from_base64.hpp>
#include <boost/archive/iterators/dataflow_exception.hpp>
#include <boost/archive/iterators/transform_width.hpp>
#include <stdexcept>
#include <utility>

#include "engine/builtin_match.h"
#include "engine/compiler/data_check_type.h"
#include "engine/data_providers/count.h"
#include "engine/data_providers/domains.h"
#include "engine/data_providers/fuzzy_strings_data_provider.h"
#include "engine/data_providers/hashes.h"
#include "engine/data_providers/include.h"
#include "engine/data_providers/regexes.h"
#include "engine/data_providers/strings.h"
#include "utils/hex.h"
#include "utils/lines.h"
#include "utils/message_builder.h"
#include "utils/strings.h"
#include "utils/utf.h"

namespace phishing {
namespace analysis {
namespace {

using compiler::DataCheckType;
using compiler::DataCheckTypeToString;
using web_analysis::DataType;

const char kLowercase[] = "lowercase";
const char kUnspoofing[] = "unspoofing";

// Only the presence of the field counts, whatever value it holds.
bool HasMaxErrors(const IDataProvider::Item& item) {
  return item.extraFields.find(ExtraFieldID::max_errors) != item.extraFields.end();
}

}  // namespace

AnalyserMatchesSettings::AnalyserMatchesSettings(std::shared_ptr<ml::ITracer2> tracer)
    : ml::Traceability(std::move(tracer)),
      m_providers(std::make_shared<DataProviderMap>()),
      m_templates(std::make_shared<TemplateTable>()) {
  // Both builders exist from the start, so FindOrCreateProvider can fetch them with at() even when
  // no map entry was ever added.
  m_builders.emplace(kLowercase, CreateUtf32NormalizerBuilder());
  m_builders.emplace(kUnspoofing, CreateUtf32NormalizerBuilder());
}

void AnalyserMatchesSettings::AddItem(const std::string& provider, const std::string& check,
                                      const std::string& type, const IDataProvider::Item& item) {
  DataType::Value dataType;
  const DataProviderKey key = MakeKey(provider, check, type, dataType);
  // An empty name has already thrown in MakeKey, so it cannot leave a provider behind. The value
  // is decoded only after the provider has been found or made.
  const std::shared_ptr<IDataProvider> target = FindOrCreateProvider(key, item);
  target->Add({DecodeValue(dataType, item.value), item.silent, item.extraFields});
}

void AnalyserMatchesSettings::UpdateItem(const std::string& provider, const std::string& check,
                                         const std::string& type, const IDataProvider::Item& item) {
  DataType::Value dataType;
  const DataProviderKey key = MakeKey(provider, check, type, dataType);
  // Unlike AddItem, this creates no provider. A missing key returns before DecodeValue, so an
  // undecodable value raises no error in that case, while empty names have already thrown in
  // MakeKey.
  const auto found = m_providers->find(key);
  if (found == m_providers->end()) {
    if (Tracer() != nullptr) {
      ml::TraceLine(*Tracer(), 700)
          .Write(MessageBuilder()
                     .Append("Item was not updated, because value is not exists. data provider: ")
                     .Append(key.name)
                     .Append(", check type : ")
                     .Append(key.check)
                     .Text());
    }
    return;
  }
  found->second->Update({DecodeValue(dataType, item.value), item.silent, item.extraFields});
}

void AnalyserMatchesSettings::PrepareLookups() {
  std::vector<data_providers::Include*> includes;
  for (const auto& [key, provider] : *m_providers) {
    // These pointers are borrowed: the map goes on owning the providers, and this method neither
    // adds nor removes entries while they are in use.
    if (auto* include = dynamic_cast<data_providers::Include*>(provider.get())) {
      includes.push_back(include);
    }
  }
  // The page texts that several inclusion providers read are scanned once for all of them;
  // combined first, so that a member builds no automaton of its own.
  data_providers::Include::Combine(includes);
  for (const auto& [key, provider] : *m_providers) provider->PrepareLookups();
}

void AnalyserMatchesSettings::AddTemplate(compiler::TemplateInfo& info) {
  // Tested before the move, so a rejected template leaves `info` as the caller passed it.
  if (info.name.empty()) throw std::runtime_error("'Name' parameter cannot to be empty");
  auto added = std::make_shared<Template>(std::move(info));
  // A new key gets an empty list here, and templates with an equal key stay side by side in the
  // order they were added. GetKey has to run before `added` is moved into the list.
  std::vector<std::shared_ptr<Template>>& filed = (*m_templates)[added->GetKey()];
  filed.push_back(std::move(added));
}

void AnalyserMatchesSettings::AddMapEntry(const std::string& mapName,
                                          const compiler::MapKeyValue& entry) {
  // The map name is compared exactly, so "Lowercase" counts as unknown.
  const auto builder = m_builders.find(mapName);
  if (builder == m_builders.end()) {
    if (Tracer() != nullptr) {
      ml::TraceLine(*Tracer(), 500)
          .Write(MessageBuilder()
                     .Append("Skipping unknown map with name '")
                     .Append(mapName)
                     .Append("'")
                     .Text());
    }
    return;
  }
  builder->second->AddMapping(utils::Utf8ToUtf32(entry.first), utils::Utf8ToUtf32(entry.second));
}

std::string AnalyserMatchesSettings::DecodeBase64(const std::string& text) {
  namespace iterators = boost::archive::iterators;
  using Decoder =
      iterators::transform_width<iterators::binary_from_base64<std::string::const_iterator>, 8, 6>;
  // Only padding at the end is cut. An empty text, or one made of "=" alone, gives npos and so a
  // length of 0 and an empty result.
  const size_t last = text.find_last_not_of('=');
  const size_t length = last == std::string::npos ? 0 : last + 1;
  // A lone character does not make a byte; the decoder would read past the text for it.
  if (length % 4 == 1) {
    throw iterators::dataflow_exception(iterators::dataflow_exception::invalid_base64_character);
  }
  // Exactly the bytes the characters fill, so the decoder never reads beyond `length`.
  const size_t size = length * 6 / 8;
  // Each character carries 6 bits, and the division drops an unfinished byte. "QUI=" has length 3,
  // so 18 / 8 gives 2 bytes, "AB", and 2 bits are left over; a full group of 4 characters gives 3
  // bytes.
  std::string bytes;
  bytes.reserve(size);
  Decoder decoder(text.begin());
  for (size_t i = 0; i < size; ++i, ++decoder) bytes.push_back(*decoder);
  return bytes;
}

DataProviderKey AnalyserMatchesSettings::MakeKey(const std::string& provider,
                                                 const std::string& check, const std::string& type,
                                                 DataType::Value& dataType) {
  if (provider.empty()) throw std::runtime_error("Data provider cannot to be an empty name");
  if (check.empty()) throw std::runtime_error("'Check' parameter cannot to be empty");
  if (type.empty()) throw std::runtime_error("Type cannot to be empty");
  dataType = DataType::FromString(type);
  // Only the provider name is folded, so "ABC" and "abc" give the same name in the key. The check
  // name keeps its case and is later compared exactly.
  return DataProviderKey{utils::ToLower(provider), check};
}

std::string AnalyserMatchesSettings::DecodeValue(DataType::Value dataType,
                                                 const std::string& value) {
  switch (dataType) {
    case DataType::String:
    case DataType::Integer:
    case DataType::Range:
      return utils::NormalizeLinesCopy(value);
    case DataType::Base64:
      return utils::NormalizeLinesCopy(DecodeBase64(value));
    case DataType::Hex:
      // Hex and binary values skip the line normalisation, because bytes that look like line ends
      // are data there. Base64 is treated as text and normalised after decoding.
      return utils::FromHexToString(value);
    case DataType::Binary:
      return value;
  }
  // The switch has no default label, so a value outside the listed types ends up here.
  throw std::runtime_error(MessageBuilder()
                               .Append("Not supported type: ")
                               .AppendNumber(static_cast<uint32_t>(dataType))
                               .TakeText());
}

std::shared_ptr<IDataProvider> AnalyserMatchesSettings::FindOrCreateProvider(
    const DataProviderKey& key, const IDataProvider::Item& item) {
  const auto found = m_providers->find(key);
  // From the second item on, the key alone decides. An include provider begun without max_errors
  // keeps its class when a later item carries that field.
  if (found != m_providers->end()) return found->second;

  using namespace data_providers;
  DataProviderMap& table = *m_providers;
  const std::string include = DataCheckTypeToString(DataCheckType::Include);
  // This test has to precede the plain include test, which would otherwise take the key too. Both
  // normalizers are built at this moment, not at the end of the load.
  if (key.check == include && HasMaxErrors(item)) {
    return EmplaceDataProvider<FuzzyStringsDataProvider>(
        table, key, m_builders.at(kLowercase)->Build(), m_builders.at(kUnspoofing)->Build());
  }
  if (key.name == Match::GetDataProviderName(Match::matchTrustedDomain)) {
    return EmplaceDataProvider<Domains>(table, key);
  }
  // Provider names are tested before check names: a hash provider with the include check becomes
  // Hashes, not Include, unless its first item has max_errors.
  if (key.name == Match::GetDataProviderName(Match::matchHtmlByHash) ||
      key.name == Match::GetDataProviderName(Match::matchHtmlNormalizedByHash)) {
    return EmplaceDataProvider<Hashes>(table, key);
  }
  if (key.check == include) return EmplaceDataProvider<Include>(table, key);
  if (key.check == DataCheckTypeToString(DataCheckType::Count)) {
    return EmplaceDataProvider<Count>(table, key);
  }
  if (key.check == DataCheckTypeToString(DataCheckType::Regex)) {
    return EmplaceDataProvider<Regexes>(table, key, GetTracer());
  }
  // Any check name not handled above gets this class, without an error.
  return EmplaceDataProvider<Strings>(table, key);
}

}  // namespace analysis
}  // namespace phishing
