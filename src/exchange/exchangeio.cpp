/*
 * Two helpers for the exchange readers: loadXml parses a whole text with pugixml and then checks
 * element nesting, and readFileBytes reads a file in 64 KiB chunks into a string.
 */
#include "exchange/exchangeio.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace lmv {

bool loadXml(const std::string& xml, const std::string& name, int maxDepth, pugi::xml_document& doc,
             std::string& error) {
  pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size());
  if (!r) {
    error = name + " does not parse: " + r.description() + " at byte " + std::to_string(r.offset);
    return false;
  }
  // Walked without recursion, before anything else walks the tree.
  std::vector<std::pair<pugi::xml_node, int>> stack{{doc, 0}};
  while (!stack.empty()) {
    auto [n, d] = stack.back();
    stack.pop_back();
    if (d > maxDepth) {
      error = name + " nests deeper than " + std::to_string(maxDepth) + " elements";
      return false;
    }
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) stack.push_back({c, d + 1});
  }
  return true;
}

bool readFileBytes(const std::string& path, std::string& out) {
  out.clear();
  FILE* in = fopen(path.c_str(), "rb");
  if (!in) return false;
  char buf[65536];
  while (size_t n = fread(buf, 1, sizeof buf, in)) out.append(buf, n);
  bool ok = !ferror(in);
  fclose(in);
  if (!ok) out.clear();
  return ok;
}

}  // namespace lmv
