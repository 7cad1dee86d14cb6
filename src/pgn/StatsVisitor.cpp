#include "pgn/StatsVisitor.h"
