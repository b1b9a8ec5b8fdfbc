'use strict';
// One event channel for the whole process, so the REST side can tell the socket side
// about things that happened over HTTP without either requiring the other.
//
// Events emitted by the REST side:
//   'gameRequest'          { fromUserId, toUserId, roomId, coins }
//   'tournamentRegistered' { tournamentId, userId, count, registered }
//   'tournamentsChanged'   (no body)
//   'sessionRevoked'       { userId, token?, reason? }  one token, or every token of the account;
//                          reason 'loggedOut' (the default) or 'accountDeleted'
//   'deviceLogin'          { userId, deviceToken }  a login named the device it came from
const { EventEmitter } = require('events');

const bus = new EventEmitter();
bus.setMaxListeners(50);

module.exports = bus;
