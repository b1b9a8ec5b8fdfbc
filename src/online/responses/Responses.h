#pragma once
// Every record of the socket channel, for code that handles many of them.
#include "online/responses/account.h"
#include "online/responses/match.h"
#include "online/responses/matchmaking.h"
#include "online/responses/tournament.h"
