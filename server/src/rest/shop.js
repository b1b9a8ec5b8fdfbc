'use strict';
const express = require('express');
function shopRoutes() { return express.Router(); }
module.exports = { shopRoutes };
