'use strict';
const express = require('express');
function tournamentRoutes() { return express.Router(); }
module.exports = { tournamentRoutes };
