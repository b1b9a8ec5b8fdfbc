'use strict';
// The game's web pages: how to play, the privacy policy, the terms and the tournament
// rules under /pages/<name> (the client adds the name to its configured page address),
// and the download page the invitation links to. Each page is a file in server/pages/,
// one per language: the "language" header or a "lang" query ("en", "sw") chooses it.
const fs = require('fs');
const path = require('path');
const express = require('express');
const { languageOf } = require('./messages');

const PAGES = ['howToPlay', 'privacy', 'terms', 'tournamentRules', 'appDownload'];

function pageRoutes({ config }) {
  const router = express.Router();
  const cache = new Map();
  const read = (name, lang) => {
    const key = `${name}.${lang}`;
    if (!cache.has(key)) {
      try {
        cache.set(key, fs.readFileSync(path.join(config.pagesDir, `${key}.html`), 'utf8'));
      } catch {
        cache.set(key, null);
      }
    }
    return cache.get(key);
  };
  const send = (name) => (req, res, next) => {
    const asked = typeof req.query.lang === 'string' ? req.query.lang : (typeof req.query.language === 'string' ? req.query.language : req.get('language'));
    const lang = languageOf(asked);
    const body = read(name, lang) ?? read(name, 'en');
    if (body === null) return next();
    res.set({
      'Content-Security-Policy': "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'",
      'X-Content-Type-Options': 'nosniff',
      'Content-Language': lang,
      'Cache-Control': 'public, max-age=300',
    });
    res.type('html').send(body);
  };
  for (const name of PAGES.filter((p) => p !== 'appDownload')) {
    router.get([`/pages/${name}`, `/pages/${name}.html`], send(name));
  }
  router.get('/appDownload.html', send('appDownload'));
  return router;
}

module.exports = { pageRoutes, PAGES };
