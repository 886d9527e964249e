#pragma once
// The named variables that weapon and power detail records carry: a map
// from the variable's name to its CVariableInfo, owned. In a class file:
// a count byte, then the variables as CVariableInfo writes them.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/ClassMetadata.h"

class CStorage;

using XGVariableMap = std::map<std::string, std::unique_ptr<CVariableInfo>>;

// Empties the map, then reads the count and the variables. 0; 100 when a
// variable cannot be allocated; the storage's result when the count cannot
// be read; a variable's own result when it cannot be read (that variable
// is dropped, those read before it stay). A later variable of a name
// replaces the earlier one.
int32_t ReadDetailVariables(CStorage& storage, uint8_t majorVersion, uint8_t minorVersion,
                            XGVariableMap& variables);
// 1, with nothing written, for more than 255 variables; else the first
// failing write's result, or 0. The variables go in name order.
int32_t WriteDetailVariables(CStorage& storage, const XGVariableMap& variables);
// Takes the variable (null is ignored), replacing one of the same name.
void AddDetailVariable(XGVariableMap& variables, std::unique_ptr<CVariableInfo> variable);
// Clones every variable into out (emptied first); false, leaving out
// empty, when one cannot be cloned.
bool CloneDetailVariables(const XGVariableMap& variables, XGVariableMap& out);
