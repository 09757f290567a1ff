// The layout constants of the text-mode question rows. They live with the control model because
// the memo and the dialogs measure against them too; PrepareTextLayout sets them.
#include "engine/core/frames/frame.h"

UINT16 gScrollGutter = kDefaultScrollGutter;
UINT16 gPromptColumns = kPromptColumnsNarrow;
UINT16 gPromptMargin = kDefaultPromptMargin;
