// Node records: the digests by which a page's structure and the HTML node templates are
// compared. Every piece is reduced to its 64-digit lower-case SHA-256 text as soon as it is
// known, so only digest texts are ever concatenated. Templates store digests made by these very
// functions, so every byte of every record text is fixed. Free functions; they share only a few
// cleared scratch tables behind a lock, so any thread may call them on a document it holds.
#ifndef WEB_ANALYSIS_NODE_RECORDS_H_
#define WEB_ANALYSIS_NODE_RECORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sha256.h"
#include "gumbo_query/node.h"
#include "web_analysis/classification/attribute_map.h"

namespace web_analysis {

// A lower-case hexadecimal SHA-256 digest in a fixed buffer.
using HexDigest = std::array<char, 64>;
inline std::string_view View(const HexDigest& digest) {
  return std::string_view(digest.data(), digest.size());
}
HexDigest Sha256HexDigest(const void* bytes, size_t length);
// The digest of the message given to `context`, which is finished by it.
HexDigest Sha256HexDigest(Sha256& context);

// The lower-case hexadecimal SHA-256 of a byte range.
std::string Sha256Hex(const void* bytes, size_t length);
inline std::string Sha256Hex(std::string_view bytes) {
  return Sha256Hex(bytes.data(), bytes.size());
}

// SHA-256 of the concatenated digest texts of every entry, in order; an empty list gives the
// digest of empty input.
std::array<uint8_t, 32> HashStringsHex(const std::vector<std::string>& list);

// Digest of "0" (no value) or "1", the digest of the name and the digest of the line-normalised
// value.
std::string HashNodeRecord(const classification::AttributeInfo& attribute);

// Digest of the attribute records in name order; the empty-input digest for an empty map.
std::string HashAttributes(const classification::AttributeMap& attributes);

// Digest of "level:kind:tag:" and the attributes' digest.
std::string SerializeElementNode(const GumboQuery::CNode& node,
                                 const classification::AttributeMap& attributes);

// Digest of "level:kind:tag:" and the digest of the line-normalised `text`.
std::string SerializeNode(const GumboQuery::CNode& node, const std::string& text);

// Appends the record digest of the node at `position` of a node list: an element with its
// attributes (none for html), a text or CDATA node with its text. Throws std::runtime_error
// "Incorrect node: <position>" for any other kind.
void AddNodeRecord(size_t position, const GumboQuery::CNode& node,
                   std::vector<std::string>& records);

// The hexadecimal HashStringsHex of the record digests of every node of the list.
std::string HashNodesHex(const std::vector<GumboQuery::CNode>& nodes);

// The digest text of HashNodesHex and the SHA-256 text of `text`, the two digested side by
// side (for a node list and its node keys).
struct NodeListDigests {
  HexDigest nodes;
  HexDigest text;
};
NodeListDigests HashNodesAndText(const std::vector<GumboQuery::CNode>& nodes,
                                 std::string_view text);

}  // namespace web_analysis

#endif  // WEB_ANALYSIS_NODE_RECORDS_H_
