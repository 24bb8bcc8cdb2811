#pragma once

// Registers the internal calls that the scripting bridge itself implements
// ("KorvaEngine.Object::CompareBaseObjectsInternal"); run by the start-up
// registration list.
void RegisterScriptingBridgeInternalCalls();
