// The player interface of the animation window (its signal's code is generated from the header).
#include "app/teach/movie_player.h"
