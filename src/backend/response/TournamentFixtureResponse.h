#pragma once
// The answer of the REST fixture request has the content of the socket event of the same
// name, so both read into the one record of the socket channel. Unlike the other answers
// it is read into a new record each time (FromText), never over an earlier one.
#include "online/responses/TournamentFixtureResponse.h"

namespace halvorn::api::response {

using TournamentFixtureResponse = halvorn::socket::responses::TournamentFixtureResponse;

}  // namespace halvorn::api::response
