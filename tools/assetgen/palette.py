"""One palette for every picture, so the table, the cards and the menus look like one game."""

FELT = "#1d6b4c"
FELT_DARK = "#0c3a29"
FELT_LIGHT = "#2f8a63"
WOOD = "#6b3f22"
WOOD_DARK = "#3e2413"

GOLD = "#f4c24f"
GOLD_DARK = "#b5832a"
GOLD_LIGHT = "#ffe9a6"

CREAM = "#fffaf0"
PAPER = "#f6eddc"
INK = "#26323d"          # dark suits and text on light pictures
INK_SOFT = "#4a5866"
RED = "#d2322d"          # red suits
RED_DARK = "#8f1a1a"

PURPLE = "#80098d"       # matches the drop shadow the stake screen puts under a chosen stake
PURPLE_LIGHT = "#b64bc4"
PURPLE_DARK = "#4a0653"
TEAL = "#1fa39a"
SKY = "#49a8e8"
ORANGE = "#f28c28"
PINK = "#f06292"
GREEN = "#43b649"
GREY = "#8e9aa6"

# Card inks: every index keeps at least 4.5:1 against the paper of the face (CARD_RED is a
# shade deeper than RED for that reason; RED itself reaches only about 4.3:1 on PAPER).
CARD_RED = "#c0262b"
CARD_BLUE = "#1b56a8"
CARD_GREEN = "#17692c"

SUIT_COLOR = {"d": CARD_RED, "h": CARD_RED, "c": INK, "s": INK}
# The four-colour deck: each suit its own ink, as on four-colour tournament decks.
SUIT_COLOR_FOUR = {"d": CARD_BLUE, "h": CARD_RED, "c": CARD_GREEN, "s": INK}
