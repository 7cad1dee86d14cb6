#include "chess/Coding.h"
