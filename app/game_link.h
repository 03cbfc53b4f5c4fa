#pragma once
// The match seen from the form: the game object and the host interface the
// form implements for it.
#include "match/game.h"
#include "match/game_host.h"
