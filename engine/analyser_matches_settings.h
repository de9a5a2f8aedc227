// The matcher settings: what the rule compiler hands over of a loaded database. Items of the
// hash and data files go into data providers that the settings create on demand, one per
// (provider name, check name), choosing each provider's class from the names and the first
// item; values are decoded by their data type. Node templates are filed by selection key, and
// the entries of the "lowercase" and "unspoofing" character maps feed one builder each.
//
// The matches analyser is built from the filled settings and shares their tables: the matches
// analyser knows these classes as IAnalyserMatches::ISettings and AnalyserMatches::Settings.
// The compiler fills the settings from one thread during a load; afterwards the tables are only
// read.
#ifndef ENGINE_ANALYSER_MATCHES_SETTINGS_H_
#define ENGINE_ANALYSER_MATCHES_SETTINGS_H_

#include <map>
#include <memory>
#include <string>

#include "engine/compiler/compiler.h"
#include "engine/compiler/template_info.h"
#include "engine/data_providers/data_provider.h"
#include "engine/data_providers/data_provider_map.h"
#include "engine/data_type.h"
#include "engine/ml_tracer.h"
#include "engine/template.h"
#include "engine/utf32_normalizer.h"

namespace phishing {
namespace analysis {

class IAnalyserMatchesSettings {
 public:
  virtual ~IAnalyserMatchesSettings() = default;

  // Adds an item whose value is encoded as the data type `type` says ("string", "base64",
  // "hex", "binary", "integer" or "range", any letter case) to the provider of (provider,
  // check), created when needed. Throws on empty names, an unknown type, an undecodable value
  // and what the provider's Add throws.
  virtual void AddItem(const std::string& provider, const std::string& check,
                       const std::string& type, const IDataProvider::Item& item) = 0;
  // Updates an item of an existing provider through its Update; without a provider under the
  // key it only traces. Throws as AddItem.
  virtual void UpdateItem(const std::string& provider, const std::string& check,
                          const std::string& type, const IDataProvider::Item& item) = 0;
  // Takes the template over (its name is moved out) and files it under its selection key.
  virtual void AddTemplate(compiler::TemplateInfo& info) = 0;
  // Adds the (from, to) pair of UTF-8 texts to the character map `mapName`; other names than
  // "lowercase" and "unspoofing" are traced and skipped.
  virtual void AddMapEntry(const std::string& mapName, const compiler::MapKeyValue& entry) = 0;
};

class AnalyserMatchesSettings : public IAnalyserMatchesSettings, private ml::Traceability {
 public:
  explicit AnalyserMatchesSettings(std::shared_ptr<ml::ITracer2> tracer = nullptr);

  void AddItem(const std::string& provider, const std::string& check, const std::string& type,
               const IDataProvider::Item& item) override;
  void UpdateItem(const std::string& provider, const std::string& check, const std::string& type,
                  const IDataProvider::Item& item) override;
  void AddTemplate(compiler::TemplateInfo& info) override;
  void AddMapEntry(const std::string& mapName, const compiler::MapKeyValue& entry) override;

  // The bytes of a base64 text (standard alphabet, trailing "=" ignored, an inner "=" read as
  // zero bits, leftover bits dropped). Throws boost::archive::iterators::dataflow_exception for
  // any other character, line breaks and blanks included, and for a lone character after the
  // last group of four.
  static std::string DecodeBase64(const std::string& text);

  // Lets every provider build what its lookups read (IDataProvider::PrepareLookups); the load
  // calls it once the last item is in. Throws what a provider throws (std::bad_alloc).
  void PrepareLookups();

  // The provider table, shared with the analyser's provider directory.
  const std::shared_ptr<DataProviderMap>& GetProviders() const { return m_providers; }
  // The templates by selection key, shared with the template matcher.
  const std::shared_ptr<TemplateTable>& GetTemplates() const { return m_templates; }

 private:
  // The key of (provider, check) after the checks of the names and the data type.
  static DataProviderKey MakeKey(const std::string& provider, const std::string& check,
                                 const std::string& type, web_analysis::DataType::Value& dataType);
  static std::string DecodeValue(web_analysis::DataType::Value dataType, const std::string& value);
  // The provider under `key`, made with the class that `item` as its first item chooses.
  std::shared_ptr<IDataProvider> FindOrCreateProvider(const DataProviderKey& key,
                                                      const IDataProvider::Item& item);

  std::shared_ptr<DataProviderMap> m_providers;
  std::shared_ptr<TemplateTable> m_templates;
  std::map<std::string, std::shared_ptr<IUtf32NormalizerBuilder>> m_builders;
};

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_ANALYSER_MATCHES_SETTINGS_H_
