// The item event handler, as the binding hands it to every interactive widget. Its home is the
// item event module of the front-end; this declaration stands until that module's header does.
#pragma once

// (the item's descriptor, the event record whose first 32-bit word is the event code, the value)
void HandleItemEvent(void *userData, void *eventRecord, void *value);
