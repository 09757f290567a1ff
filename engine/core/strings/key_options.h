// The Key#### boot hot keys, as the POST screen loads them. Declaration only: the engine's string
// and boot-support module defines it.
#pragma once

// Empties the hot-key list and reads every Key#### variable into it again.
void BuildKeyOptionList();
