#pragma once

#include <set>
#include <utility>
#include <vector>

// The registry of names that serialised types and fields were once stored
// under. Keys and values are the texts of constant strings: they are
// compared byte for byte and not copied.
void RegisterTypeNameConversion(const char* oldTypeName, const char* newTypeName);
void RegisterFieldRename(const char* className, const char* oldFieldName, const char* currentFieldName);
void ClearSerializationRenames();

// The type names an old type name may be read as, in registration order.
std::vector<const char*> GetTypeNameConversions(const char* oldTypeName);
// The old names of a class's current field (empty when it was never renamed).
std::vector<const char*> GetOldFieldNames(const char* className, const char* currentFieldName);
// The current name of a field stored under `storedFieldName`, or null when
// the name was never an old name of one of the class's fields.
const char* FindCurrentFieldName(const char* className, const char* storedFieldName);

// The persistent manager's table of type-name conversions. Field renames
// have no table here: each class registers its own at its class set-up.
void RegisterDefaultTypeNameConversions();
