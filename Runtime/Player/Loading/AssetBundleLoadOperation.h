#pragma once

#include <string>

class AssetBundle;
class AsyncOperation;

// The background load of one entry of a bundle: the objects of its range of
// the bundle's preload table, read on the loading thread. The entry is the
// one filed under exactly `name` (no case folding), the main asset for an
// empty name. An operation that is done at once when there is no such
// entry, when its asset is already loaded or when its range is empty. The
// caller owns one reference.
AsyncOperation* CreateAssetBundleLoadOperation(AssetBundle& bundle, const std::string& name);
// The same entry's range loaded at once on the calling thread, unless its
// asset is already loaded; answers how many objects of the range it asked
// for.
int PreloadAssetBundleRange(AssetBundle& bundle, const std::string& name);
