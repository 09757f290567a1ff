#include "tests/unit/forms/forms_fixture.h"
