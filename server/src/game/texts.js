'use strict';
// Texts the game server sends to players, in English and Swahili. The client shows them
// unchanged, so each is a whole sentence. Moves refused by the referee carry a key that
// the socket layer turns into the player's language.
const TEXTS = {
  sessionExpired: ['Your session has expired. Please log in again.', 'Muda wa kikao chako umeisha. Tafadhali ingia tena.'],
  tooManyEvents: ['Too many actions at once. Please slow down.', 'Vitendo vingi mno kwa wakati mmoja. Tafadhali punguza kasi.'],
  loggedOut: ['You have logged out.', 'Umetoka kwenye akaunti.'],
  accountDeleted: ['Your account has been deleted.', 'Akaunti yako imefutwa.'],
  sessionReplaced: ['Your account is now in use on another connection.', 'Akaunti yako sasa inatumika kwenye muunganisho mwingine.'],
  badRequest: ['The request is not valid.', 'Ombi si sahihi.'],
  serverError: ['Server is busy. Please try again.', 'Seva ina shughuli nyingi. Tafadhali jaribu tena.'],
  badStake: ['Please choose a stake of 50, 100, 200 or 500 coins.', 'Tafadhali chagua dau la sarafu 50, 100, 200 au 500.'],
  notEnoughCoins: ['You do not have enough coins for this game.', 'Huna sarafu za kutosha kwa mchezo huu.'],
  friendCannotPlay: ['{name} cannot play this game for coins now.', '{name} hawezi kucheza mchezo huu wa sarafu sasa.'],
  noOpponent: ['No opponent was found. Please try again later.', 'Hakuna mpinzani aliyepatikana. Tafadhali jaribu tena baadaye.'],
  alreadyPlaying: ['You are already in a game.', 'Tayari uko kwenye mchezo.'],
  matchOver: ['This game is already over.', 'Mchezo huu tayari umekwisha.'],
  notInMatch: ['You are not in a game.', 'Hauko kwenye mchezo.'],
  notYourTurn: ['It is not your turn.', 'Si zamu yako.'],
  notYourBid: ['It is not your turn to answer the bid.', 'Si zamu yako kujibu zabuni.'],
  badMove: ['This move is not valid.', 'Hatua hii si sahihi.'],
  notInHand: ['You do not hold this card.', 'Huna kadi hii.'],
  bidSuit: ['You cannot answer with a card of the same suit as the first bid card.', 'Huwezi kujibu kwa kadi ya aina ile ile ya kadi ya kwanza ya zabuni.'],
  noBidAnswer: ['You have no card that may answer this bid.', 'Huna kadi inayoweza kujibu zabuni hii.'],
  emojiNotOwned: ['You do not own this emoji.', 'Humiliki emoji hii.'],
  tooFast: ['Please wait a moment before sending again.', 'Tafadhali subiri kidogo kabla ya kutuma tena.'],
  badLanguage: ['Please choose English or Swahili.', 'Tafadhali chagua Kiingereza au Kiswahili.'],
  requestGone: ['This game request is no longer available.', 'Ombi hili la mchezo halipatikani tena.'],
  requestText: ['{name} challenged you to a game for {coins} coins.', '{name} amekupa changamoto ya mchezo wa sarafu {coins}.'],
  requestDeclined: ['{name} declined your game request.', '{name} amekataa ombi lako la mchezo.'],
  requestUnanswered: ['{name} did not answer your game request.', '{name} hakujibu ombi lako la mchezo.'],
  friendAway: ['{name} is not available for a game right now.', '{name} hapatikani kwa mchezo sasa hivi.'],
  lastWon: ['You won your last game against {name}.', 'Ulishinda mchezo wako wa mwisho dhidi ya {name}.'],
  lastLost: ['You lost your last game against {name}.', 'Ulishindwa mchezo wako wa mwisho dhidi ya {name}.'],
  lastLostAway: ['You lost your last game against {name} because you left it.', 'Ulishindwa mchezo wako wa mwisho dhidi ya {name} kwa sababu uliuacha.'],
  lastDraw: ['Your last game against {name} ended in a draw.', 'Mchezo wako wa mwisho dhidi ya {name} uliisha kwa sare.'],
  tournamentClosed: ['This tournament is not open for joining.', 'Mashindano haya hayako wazi kujiunga.'],
  tournamentNotRegistered: ['You are not registered for this tournament.', 'Hujasajiliwa kwenye mashindano haya.'],
  tournamentOut: ['You are no longer playing in this tournament.', 'Hauchezi tena kwenye mashindano haya.'],
  tournamentWon: ['Congratulations! You won {name} and {coins} coins.', 'Hongera! Umeshinda {name} na sarafu {coins}.'],
  tournamentShareBack: ['{coins} coins of the fees not paid out as prizes came back to you.', 'Sarafu {coins} za ada ambazo hazikulipwa kama zawadi zimerudishwa kwako.'],
  tournamentRunnerUp: ['You finished second in {name} and won {coins} coins.', 'Umeshika nafasi ya pili kwenye {name} na kushinda sarafu {coins}.'],
  tournamentOver: ['{name} is over. {winner} won the tournament.', '{name} yamekwisha. {winner} ameshinda mashindano.'],
  tournamentNoWinner: ['{name} is over without a winner.', '{name} yamekwisha bila mshindi.'],
  tournamentCancelled: ['{name} was cancelled for lack of players. Your fee was returned.', '{name} yameghairiwa kwa kukosa wachezaji. Ada yako imerudishwa.'],
  tournamentCancelledTitle: ['Tournament cancelled', 'Mashindano yameghairiwa'],
  stopping: ['The server is stopping for maintenance. Your game was ended without a result.', 'Seva inasimama kwa matengenezo. Mchezo wako umekomeshwa bila matokeo.'],
  stoppingRefund: ['The server is stopping for maintenance. Your game was ended and your stake of {coins} coins was returned.', 'Seva inasimama kwa matengenezo. Mchezo wako umekomeshwa na dau lako la sarafu {coins} limerudishwa.'],
  stoppingQueue: ['The server is stopping for maintenance. Please try again in a few minutes.', 'Seva inasimama kwa matengenezo. Tafadhali jaribu tena baada ya dakika chache.'],
  tournamentStopping: ['{name} was cancelled because the server is stopping. Your fee of {coins} coins was returned.', '{name} yameghairiwa kwa sababu seva inasimama. Ada yako ya sarafu {coins} imerudishwa.'],
  statusWaiting: ['Waiting', 'Anasubiri'],
  statusPlaying: ['Playing', 'Anacheza'],
  statusEliminated: ['Eliminated', 'Ameondolewa'],
  statusWinner: ['Winner', 'Mshindi'],
};

const SHARED = require('../messages').TEXTS;
const langIndex = (lang) => (lang === 'sw' ? 1 : 0);

function text(lang, key, vars = {}) {
  // The texts a player's own stake controls answer with are the REST side's as well.
  const entry = TEXTS[key] || SHARED[key] || TEXTS.serverError;
  let out = entry[langIndex(lang)];
  for (const [name, value] of Object.entries(vars)) out = out.split(`{${name}}`).join(String(value));
  return out;
}

// Marks a refusal reason as a text key; the socket layer localizes it.
const key = (k) => k;

module.exports = { TEXTS, text, key };
