// What the engine's time control calls of the front-end's date/time editing override, declared
// here until the override's own header takes over (then this file goes). Weak: without the
// front-end the time control stores its typed digits itself, the same way.
#pragma once

struct CONTROL_OBJECT;

__attribute__((weak)) void CommitTimeFieldEdit(CONTROL_OBJECT *Time);
