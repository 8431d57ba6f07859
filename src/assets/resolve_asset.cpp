#include "assets/resolve_asset.hpp"
namespace vesmire {
AssetLookup resolve_asset(const FileTable&, std::string_view) { return AssetMissing{}; }  // placeholder
}
