#!/usr/bin/env python3
"""Authors the Technics sound data as one consistent set.

The real sound lists of the KN models are not known here, so the program carries its own:
the four ROM sound lists (data/inittech/Rom_*.SND), the sound table that moves a KN sound to
another KN model or to its GS form (src/makers/technics/kn_sound_table.cpp) and the map from
a GS sound to a KN3000 sound (the "***GsToKn3000Prgs***" section of data/system/ws2sound.snd).
This script writes all three from one description, so that they agree:

- every sound is one row of the table (program, bank, the models that have it, its fallback,
  its GS sound) and a line of the list of every model that has it, in the group of its kind;
- a sound of a model's list translated into the same model keeps its number, and translated
  into another model it is the same sound where that model has it, else the model's nearest
  sound of the same General MIDI family (the fallback of every such row is a sound all four
  list models have);
- every GS program goes to a KN3000 sound whose GS form is that program.

It keeps the table's fixed shape (rows per bank, shared pairs, masks, fallbacks that name
themselves, GS banks) and its fixed rows, checks every property, and writes the files only
when all hold. Run it from the project folder: python3 scripts/author_kn_sounds.py
"""

import os
import re
import sys
from collections import Counter, defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIST_MODELS = (1, 2, 3, 5)
GS = 16

# ---- Kinds. Each class holds the GM programs it plays, most important first.
CLASSES = {
    'P': [0, 4, 1, 5, 2, 3],                        # pianos and electric pianos
    'H': [6, 7],                                    # harpsichord, clavinet
    'M': [11, 12, 13],                              # vibraphone, marimba, xylophone
    'K': [8, 9, 10, 14, 15, 108],                   # celesta, glockenspiel, music box, bells, dulcimer, kalimba
    'T': [47],                                      # timpani
    'E': [112, 113, 114, 115, 116, 117, 118, 119],  # percussive
    'X': [55, 120, 121, 122, 123, 124, 125, 126, 127],  # orchestra hit, effects
    'G': [24, 25, 26, 27, 28, 29, 30, 31, 105, 104, 106, 107],  # guitars, plucked
    'B': [32, 33, 34, 35, 36, 37, 38, 39],          # basses
    'O': [16, 17, 19, 20, 18],                      # organs
    'A': [21, 22, 23],                              # accordions, harmonica
    'D': [16, 18],                                  # digital drawbars
    'S': [48, 40, 49, 52, 45, 46, 41, 42, 43, 44, 53, 54, 110],  # strings and voices
    'R': [56, 61, 57, 60, 62, 63, 58, 59],          # brass
    'L': [80, 81, 98, 82, 87, 102, 84, 85, 83, 86, 96, 97, 99, 100, 101, 103],  # leads, synth effects
    'Q': [89, 50, 88, 90, 91, 94, 51, 92, 93, 95],  # pads, synth strings
    'W': [65, 66, 64, 67, 68, 71, 69, 70, 109, 111],  # reeds
    'F': [73, 72, 74, 75, 77, 79, 76, 78],          # pipes
}

# The group of each class in each model's list (group names and sizes are the lists' own).
GROUPS = {
    1: [("Piano&E.Piano", 'P'), ("Harpsi&Mallet", 'HMK'), ("Percussion", 'TEX'), ("Guitar", 'G'),
        ("Organ", 'O'), ("Strings", 'S'), ("Brass", 'R'), ("Syn Lead&Perc", 'L'), ("Synth Ensemble", 'Q'),
        ("Sax&Reed", 'W'), ("Accordion", 'A'), ("Flute", 'F'), ("Drumkits", ''), ("Bass", 'B')],
    2: [("Piano&E.Piano", 'P'), ("Harpsi&Mallet", 'HM'), ("Guitar", 'G'), ("Special Perc", 'TE'),
        ("Strings&Vocal", 'S'), ("Organ&Accord", 'OAD'), ("Brass", 'R'), ("Reed", 'W'), ("Flute&Ethnic", 'F'),
        ("Synth Lead", 'L'), ("Bass", 'B'), ("Synth Pad", 'Q'), ("Keyboard Perc", 'K'), ("Perc&Effect", 'X')],
    5: [("Piano", 'PH'), ("Guitar", 'G'), ("Strings&Vocal", 'S'), ("Brass", 'R'), ("Flute", 'F'),
        ("Sax&Reed", 'W'), ("Mall&OrchPerc", 'MKT'), ("World Perc", 'E'), ("Organ&Accordn", 'O'),
        ("Orchestral Pad", 'Q'), ("Synth", 'L'), ("Bass", 'B'), ("Dig.Drawbar", 'D'), ("AccordRegister", 'A'),
        ("GM Special", 'X')],
}
GROUPS[3] = GROUPS[2]
# The first list index of each group (the lists' group tables), and the end of the melodic
# groups; the KN1000's drum kits lie between its Flute and Bass groups.
GROUP_STARTS = {
    1: [0, 15, 24, 33, 45, 54, 60, 75, 84, 90, 99, 102, 108, 113, 125],
    2: [0, 18, 36, 54, 72, 90, 108, 126, 144, 162, 180, 198, 216, 232, 254],
    3: [0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240, 256, 284],
    5: [0, 20, 40, 70, 90, 110, 130, 150, 170, 190, 210, 250, 270, 272, 292, 312],
}
KITS = {1: 5, 2: 16, 3: 15, 5: 16}

# Patterns: the list models that have a sound.
ALL4 = frozenset(LIST_MODELS)


def pat(*models):
    return frozenset(models)


# Per class, how many sounds have each pattern (the list models that have them), fixed rows
# included. Their sums give each list's group sizes.
PLAN = {
    'P': {ALL4: 13, pat(1, 2, 5): 1, pat(1, 3): 1, pat(2, 3): 4, pat(3): 2},
    'H': {ALL4: 2, pat(2, 3, 5): 4},
    'M': {ALL4: 3, pat(2, 3, 5): 4, pat(2, 3): 5, pat(3, 5): 1, pat(3): 1},
    'K': {ALL4: 4, pat(2, 3, 5): 6, pat(2, 3): 6},
    'T': {ALL4: 1, pat(2, 3, 5): 1},
    'E': {ALL4: 5, pat(2, 3, 5): 10, pat(2): 1, pat(3, 5): 3, pat(5): 2},
    'X': {ALL4: 3, pat(2, 3, 5): 15, pat(2): 2, pat(2, 3): 2, pat(3, 5): 2, pat(3): 6},
    'G': {ALL4: 12, pat(2, 3, 5): 6, pat(3, 5): 2},
    'B': {ALL4: 12, pat(2, 3, 5): 6, pat(3, 5): 2},
    'O': {ALL4: 8, pat(1, 2): 1, pat(2, 3, 5): 3, pat(3, 5): 2, pat(5): 7},
    'A': {ALL4: 3, pat(2, 3, 5): 3, pat(5): 14},
    'D': {pat(3, 5): 1, pat(5): 1},
    'S': {ALL4: 5, pat(1, 2): 1, pat(2, 3, 5): 10, pat(2): 2, pat(3, 5): 5, pat(5): 10},
    'R': {ALL4: 14, pat(1): 1, pat(2, 3, 5): 4, pat(3, 5): 2},
    'L': {ALL4: 8, pat(1, 2, 3): 1, pat(2, 3, 5): 8, pat(2): 1, pat(3, 5): 3, pat(5): 21},
    'Q': {ALL4: 6, pat(2, 3, 5): 11, pat(2): 1, pat(3, 5): 3},
    'W': {ALL4: 8, pat(1): 1, pat(2, 3, 5): 9, pat(2): 1, pat(3, 5): 3},
    'F': {ALL4: 6, pat(2, 3, 5): 11, pat(2): 1, pat(3, 5): 3},
}

# Bank 0: the class of every program (programs 19, 49, 58, 71, 87, 92, 95, 110 and 127 have
# no bank-0 row). '-' marks a row no key reaches (the translation moves such a key first).
BANK0 = {}
for p in range(0, 13): BANK0[p] = 'P'
BANK0.update({13: 'M', 14: 'M', 15: 'H', 16: 'H', 17: 'O', 18: 'O', 20: 'M', 21: 'K', 22: 'K', 23: 'K', 24: 'K'})
for p in range(25, 38): BANK0[p] = 'G'
for p in list(range(38, 49)) + [50]: BANK0[p] = 'B'
for p in range(51, 56): BANK0[p] = 'S'
for p in [56, 57, 60, 62, 63, 64, 65, 66, 67, 68, 69, 70, 72, 73]: BANK0[p] = 'R'
BANK0.update({59: '-', 61: '-', 118: '-'})
for p in range(74, 82): BANK0[p] = 'W'
for p in [82, 83, 84, 85, 86, 96]: BANK0[p] = 'F'
for p in [88, 89, 90, 91, 93, 94]: BANK0[p] = 'O'
for p in range(97, 105): BANK0[p] = 'L'
for p in [105, 106, 107, 108, 109, 111]: BANK0[p] = 'Q'
for p in [112, 114, 115]: BANK0[p] = 'A'
for p in [113, 116, 117, 120, 121, 122]: BANK0[p] = 'E'
for p in [119, 123, 124, 125]: BANK0[p] = 'X'
BANK0[126] = 'T'
NO_BANK0 = {19, 49, 58, 71, 87, 92, 95, 110, 127}
NO_ROWS = {19, 71, 95, 110}
assert sorted(BANK0) == [p for p in range(128) if p not in NO_BANK0], sorted(set(range(128)) - NO_BANK0 - set(BANK0))

# Program ranges where each class's other banks go first.
RANGES = defaultdict(list)
for p, c in sorted(BANK0.items()):
    RANGES[c].append(p)

# Keys the translation never searches as given (it moves them first): no list may name them.
def moved_key(program, bank, model):
    if program in NO_ROWS or program in (59, 71):
        return True
    if program in (49, 61, 127) and bank in (0, 2):
        return True
    if program in (87, 92) and bank in (0, 1):
        return True
    if program == 118 and bank == 0:
        return True
    if program == 104 and bank == 0 and model != 5:
        return True
    if program == 121 and bank != 0 and model <= 1:
        return True
    if model <= 2 and bank > 3:
        return True
    return False


class Row:
    def __init__(self, program, bank, cls, mask=None, pattern=None, fb=None, gs=None):
        self.program, self.bank, self.cls = program, bank, cls
        self.mask, self.pattern = mask, pattern
        self.fb = fb          # (program, bank)
        self.gs = gs          # (gs bank, gs program)
        self.anchor = False

    @property
    def key(self):
        return (self.program, self.bank)


def mask_pattern(mask):
    return frozenset(m for m in LIST_MODELS if mask >> m & 1)


rows = []


def add(program, bank, cls, mask=None, pattern=None, fb=None, gs=None):
    r = Row(program, bank, cls, mask, pattern if pattern is not None else (mask_pattern(mask) if mask else None), fb, gs)
    rows.append(r)
    return r


# ---- Fixed rows.
fixed = {}
fixed['0/0'] = add(0, 0, 'P', 63, fb=(0, 0), gs=(0, 0))
fixed['1/0'] = add(1, 0, 'P', 55, fb=(0, 0), gs=(0, 1))
fixed['2/1'] = add(2, 1, 'P', 62, fb=(3, 1), gs=(0, 1))
fixed['3/1a'] = add(3, 1, 'P', 10, fb=(3, 0), gs=(0, 2))
fixed['3/1b'] = add(3, 1, 'P', 1, fb=(2, 1), gs=(0, 1))
fixed['4/0'] = add(4, 0, 'P', 63, fb=(4, 0), gs=(0, 4))
fixed['6/0'] = add(6, 0, 'P', 62, fb=(4, 0), gs=(8, 5))
fixed['16/0'] = add(16, 0, 'H', 63, fb=(16, 0), gs=(0, 6))
fixed['33/0'] = add(33, 0, 'G', 63, fb=(33, 0), gs=(0, 105))
fixed['33/1'] = add(33, 1, 'G', 1, fb=(35, 0), gs=(18, 25))
fixed['35/0'] = add(35, 0, 'G', 60, fb=(33, 1), gs=(18, 25))
fixed['128/7'] = add(128, 7, 'D', 40, fb=(88, 0), gs=(0, 16))
fixed['129/7'] = add(129, 7, 'D', 32, fb=(128, 7), gs=(0, 18))
# Octave sounds: the GS organs 16-18 reach the KN models an octave down and come back up on
# programs 16-18; the GS timpani on program 126.
fixed['17/0'] = add(17, 0, 'O', pattern=ALL4, gs=(0, 16))
fixed['18/0'] = add(18, 0, 'O', pattern=ALL4, gs=(0, 17))
fixed['16/1'] = add(16, 1, 'O', pattern=pat(2, 3, 5), gs=(0, 18))
fixed['126/0'] = add(126, 0, 'T', pattern=ALL4, gs=(0, 47))
fixed['88/0'] = add(88, 0, 'O', pattern=ALL4)
fixed['3/0'] = add(3, 0, 'P', pattern=ALL4)
# A source older than the KN3000 plays its sound 100/0 on the KN3000 as 100/4; a model other
# than the KN5000 plays 104/0 as 104/3.
fixed['100/0'] = add(100, 0, 'L', pattern=ALL4)
fixed['100/4'] = add(100, 4, 'L', pattern=pat(3, 5), fb=(100, 0))
fixed['104/0'] = add(104, 0, 'L', 48)
fixed['104/3'] = add(104, 3, 'L', pattern=ALL4)
for p in (59, 61, 118):
    add(p, 0, 'R' if p != 118 else 'E', 1)

# Pairs that name different sounds on different models: one row per set of models, all of
# one kind.
SHARED = [  # (program, bank, class, masks)
    (13, 7, 'M', [8, 32, 48]),
    (26, 1, 'G', [4, 40]),
    (27, 1, 'G', [5, 56]),
    (40, 1, 'B', [36, 8]),
    (41, 1, 'B', [12, 32]),
    (42, 1, 'B', [36, 24]),
    (46, 1, 'B', [4, 57]),
    (72, 1, 'R', [5, 40]),
    (113, 0, 'E', [36, 9]),
    (119, 0, 'X', [12, 49]),
]
shared_rows = []
for program, bank, cls, masks in SHARED:
    group = [add(program, bank, cls, m) for m in masks]
    shared_rows.append(group)

def union_pattern(group):
    u = frozenset()
    for r in group:
        u |= r.pattern
    return u


plan = {c: Counter(v) for c, v in PLAN.items()}
# The fixed and shared rows count against their class's plan, a pair once.
pairs_so_far = defaultdict(list)
for r in rows:
    pairs_so_far[r.key].append(r)
for key, group in pairs_so_far.items():
    u = union_pattern(group)
    if u:
        plan[group[0].cls][u] -= 1

# ---- Place the planned sounds.
taken = {r.key for r in rows}


def free(program, bank):
    if (program, bank) in taken or program in NO_ROWS or program > 127:
        return False
    if program in (16, 17, 18, 126) and bank != 0:
        return False
    if program == 59:
        return False
    if (program in (49, 61, 127) and bank == 2) or (program in (87, 92) and bank == 1):
        return False
    return True


placed = defaultdict(list)  # class -> rows

# Bank 0 rows first: every bank-0 program not yet taken gets an all-four sound of its class.
for p, c in sorted(BANK0.items()):
    if (p, 0) in taken:
        continue
    r = add(p, 0, c, pattern=ALL4)
    taken.add(r.key)
    plan[c][ALL4] -= 1
for c, counts in plan.items():
    for p_, n in counts.items():
        assert n >= 0, (c, sorted(p_), n)

for c, counts in plan.items():
    for p_, n in counts.items():
        assert n >= 0, (c, sorted(p_), n)

BANK_ROWS = {0: 121, 1: 96, 2: 57, 3: 40, 4: 42, 5: 22, 6: 18, 7: 15}


def bank_count(b):
    return sum(1 for r in rows if r.bank == b)


def place(cls, pattern, banks):
    """A new row of class cls for pattern in the first of banks with room, near the class's programs."""
    near = RANGES[cls]
    candidates = []
    for b in banks:
        if bank_count(b) >= BANK_ROWS[b]:
            continue
        for dist in range(0, 128):
            for p in sorted({q for base in near for q in (base - dist, base + dist)}):
                if 0 <= p <= 127 and free(p, b):
                    if any(moved_key(p, b, m) for m in pattern):
                        continue
                    candidates.append((dist, b, p))
            if candidates:
                break
        if candidates:
            break
    assert candidates, (cls, sorted(pattern), banks)
    _, b, p = min(candidates)
    r = add(p, b, cls, pattern=pattern)
    taken.add(r.key)
    return r


# Sounds only the newer models have go to banks 4-7; the others to banks 1-3.
NEWER = [pat(3), pat(5), pat(3, 5)]
order = list(CLASSES)
for c in order:
    for pattern, n in sorted(plan[c].items(), key=lambda kv: (-len(kv[0]), sorted(kv[0]))):
        for _ in range(n):
            banks = [4, 5, 6, 7] if pattern in NEWER else [1, 2, 3]
            place(c, pattern, banks)
        plan[c][pattern] = 0

# The remaining places of banks 1-3 hold sounds that only the oldest model has.
filler_classes = {}
for b in (1, 2, 3):
    while bank_count(b) < BANK_ROWS[b]:
        for p in range(128):
            if free(p, b):
                cls = BANK0.get(p) or BANK0.get(p - 1) or BANK0.get(p + 1) or 'P'
                if cls == '-':
                    cls = 'R'
                r = add(p, b, cls, 1)
                taken.add(r.key)
                break
        else:
            raise SystemExit("bank %d cannot be filled" % b)
for b in (4, 5, 6, 7):
    assert bank_count(b) == BANK_ROWS[b], (b, bank_count(b), BANK_ROWS[b])
assert bank_count(0) == BANK_ROWS[0], bank_count(0)

# ---- Masks: the models of each pattern, with the oldest models where the table's masks need
# them, so that every mask of the table's set is in use.
MASKS_BY_PATTERN = {
    ALL4: [63, 62, 47, 46],
    pat(2, 3, 5): [44, 45, 60, 61],
    pat(3, 5): [40, 56],
    pat(5): [32, 48],
    pat(3): [8, 24],
    pat(2, 3): [12],
    pat(2): [4, 5],
    pat(1): [2, 3],
    pat(1, 2): [6, 7],
    pat(1, 2, 3): [15],
    frozenset(): [1],
}
unmasked = [r for r in rows if r.mask is None]
# Sixty-three on 52 rows: the fixed ones and the first all-four rows in program order.
all4 = sorted([r for r in unmasked if r.pattern == ALL4], key=lambda r: (r.bank, r.program))
need63 = 52 - sum(1 for r in rows if r.mask == 63)
for i, r in enumerate(all4):
    r.mask = 63 if i < need63 else [62, 47, 46][(i - need63) % 3]
for r in unmasked:
    if r.mask is None:
        choices = MASKS_BY_PATTERN[r.pattern]
        same = [q for q in rows if q.mask is not None and q.pattern == r.pattern]
        r.mask = choices[len(same) % len(choices)]
# The KN1000-only sounds: one with the KN800 too.
for r in rows:
    assert r.mask is not None and mask_pattern(r.mask) == r.pattern, (r.key, r.mask, r.pattern)

# ---- GS sounds: the GS variation banks in use and the sounds that have them.
def gs_variations():
    have = defaultdict(set)
    with open(os.path.join(ROOT, 'data/system/gs_name.snd'), 'rb') as f:
        lines = f.read().split(b'\r\n')[:241]
    for line in lines:
        s = line.decode('latin-1')
        bank = int(s[0:2])
        prog = (64 if s[2] == 'B' else 0) + (int(s[3]) - 1) * 8 + int(s[4]) - 1
        have[bank].add(prog)
    return have


VAR = gs_variations()
GS_BANKS = {8: 70, 1: 18, 16: 4, 32: 4, 24: 3, 18: 2, 2: 1, 5: 1}


def family(program):
    return program // 8


PATTERN_ORDER = [ALL4, pat(2, 3, 5), pat(1, 2, 3), pat(1, 3), pat(2, 3), pat(3, 5), pat(3), pat(1, 2, 5),
                 pat(1, 2), pat(2), pat(5), pat(1), frozenset()]


def importance(r):
    return (r.pattern != ALL4, 3 not in r.pattern, -len(r.pattern), r.bank, r.program)


by_class = defaultdict(list)
for r in rows:
    by_class[r.cls].append(r)
# The shared pairs: their rows play one GS sound (the GS form takes the first row).
shared_keys = {(g[0].program, g[0].bank) for g in shared_rows}

# A shared pair plays one of its class's less common sounds (the GS form takes its first row).
for n, group in enumerate(shared_rows):
    programs = [p for p in CLASSES[group[0].cls] if p not in (16, 17, 18, 47)]
    for r in group:
        r.gs = (0, programs[-1 - n % len(programs)])

variants = []
for c, members in by_class.items():
    if c == 'D':
        continue
    members.sort(key=importance)
    programs = CLASSES[c]
    used = set(r.gs[1] for r in members if r.gs is not None and r.gs[0] == 0)
    queue = [p for p in programs if p not in used]
    for r in members:
        if r.gs is not None:
            continue
        if queue and r.pattern != frozenset():
            r.gs = (0, queue.pop(0))
        else:
            variants.append(r)
# Variation banks go to the variants of classes that have them, in turn over the classes.
count = Counter(r.gs[0] for r in rows if r.gs is not None)
for bank in (16, 32, 24, 2, 5, 1, 8):
    want = GS_BANKS[bank] - count[bank]
    progress = True
    while want > 0 and progress:
        progress = False
        for r in variants:
            if want == 0:
                break
            if r.gs is not None:
                continue
            options = [p for p in CLASSES[r.cls] if p in VAR[bank] and p not in (16, 17, 18, 47)]
            if not options:
                continue
            taken_here = Counter(q.gs for q in rows if q.gs is not None and q.cls == r.cls)
            options.sort(key=lambda p: (taken_here[(bank, p)], CLASSES[r.cls].index(p)))
            r.gs = (bank, options[0])
            want -= 1
            progress = True
    assert want == 0, ("GS bank", bank, want)
# The other variants repeat the class's programs in turn.
turn = Counter()
for r in variants:
    if r.gs is None:
        programs = [p for p in CLASSES[r.cls] if p not in (16, 17, 18, 47)] or CLASSES[r.cls]
        r.gs = (0, programs[turn[r.cls] % len(programs)])
        turn[r.cls] += 1
for group in shared_rows:
    sound = next(r.gs for r in group if r.gs is not None)
    for r in group:
        r.gs = sound
for r in rows:
    if r.gs is None:
        raise SystemExit("no GS sound for %s" % (r.key,))

# ---- Fallbacks. Anchors: 53 sounds that all four list models have and that name themselves,
# at least one for every family a class plays.
anchors = [r for r in rows if r.fb == r.key]
for r in anchors:
    r.anchor = True
candidates = sorted([r for r in rows if r.pattern == ALL4 and not r.anchor and r.program not in (16, 17, 18, 126)],
                    key=lambda r: (r.gs[0] != 0, CLASSES[r.cls].index(r.gs[1]) if r.gs[1] in CLASSES[r.cls] else 99,
                                   r.bank, r.program))
have = {(r.cls, family(r.gs[1])) for r in anchors}
for r in candidates:
    if (r.cls, family(r.gs[1])) not in have and r.fb is None:
        r.anchor, r.fb = True, r.key
        have.add((r.cls, family(r.gs[1])))
        anchors.append(r)
seen_gs = {r.gs for r in anchors}
for r in candidates:
    if len(anchors) >= 53:
        break
    if not r.anchor and r.fb is None and r.gs not in seen_gs:
        r.anchor, r.fb = True, r.key
        seen_gs.add(r.gs)
        anchors.append(r)
assert len(anchors) == 53, len(anchors)
assert all(r.pattern == ALL4 for r in anchors)


# Programs whose GS form plays an octave up (the GS organs 16-18 and the GS timpani reach the
# KN models an octave down and land on them).
OCTAVE = (16, 17, 18, 126)


def nearest_anchor(r):
    f = family(r.gs[1])
    options = [a for a in anchors if family(a.gs[1]) == f]
    assert options, ("no anchor of family", f, r.key)
    return min(options, key=lambda a: (a.cls != r.cls, a.program in OCTAVE, abs(a.gs[1] - r.gs[1]),
                                       a.gs[0] != 0, a.bank, a.program))


def nearest_of_kind(r):
    """The fallback of a sound that not every list model has: the nearest sound of its kind that
    all four have (an anchor of its class, or one of the class's all-four sounds that plays an
    octave up in the GS form), one that plays in the octave r plays in, of r's family where
    the kind has one. A kind without such a sound falls back by family."""
    options = [a for a in rows if a.cls == r.cls and a.pattern == ALL4 and (a.anchor or a.program in OCTAVE)]
    if not options:
        return nearest_anchor(r)
    octave = r.program in OCTAVE
    return min(options, key=lambda a: ((a.program in OCTAVE) != octave, family(a.gs[1]) != family(r.gs[1]),
                                       abs(a.gs[1] - r.gs[1]), a.gs[0] != 0, a.bank, a.program))


for group in shared_rows:
    target = nearest_of_kind(group[0])
    for r in group:
        r.fb = target.key
for r in rows:
    if r.fb is None:
        # A sound all four list models have falls back only on the other models, to an anchor.
        r.fb = (nearest_anchor(r) if r.pattern == ALL4 else nearest_of_kind(r)).key

rows.sort(key=lambda r: (r.program, r.bank))
# Shared pairs keep their rows in the order given.
order_in = {id(r): i for i, r in enumerate(x for g in shared_rows for x in g)}
rows.sort(key=lambda r: (r.program, r.bank, order_in.get(id(r), 0)))

# ---- The translation, as the program does it.
def translate(sound, src, dst):
    to_gs = dst == GS
    shift = 0
    program, bank = sound & 255, sound // 256
    if not (program in (128, 129) and bank == 7):
        if src <= 2:
            bank &= 3
        given = program
        if given in (16, 17, 18, 126):
            if to_gs:
                shift = 12
        elif given == 19:
            program = 18
        elif given in (59, 71):
            program += 1
        elif given in (49, 61, 127):
            if bank in (0, 2): bank = 1
        elif given in (87, 92):
            if bank in (0, 1): bank = 2
        elif given == 96:
            if src == 0 and dst > 1: bank = 1
        elif given == 100:
            if dst == 3 and bank == 0 and src < 3: bank = 4
        elif given == 104:
            if dst != 5 and bank == 0: bank = 3
        elif given == 118:
            if bank == 0: bank = 1
        elif given == 121:
            if src <= 1: bank = 0
    key = (program, bank)
    fallback = (0, 0)
    failed = 0
    while True:
        found = None
        for r in rows:
            if r.key != key:
                continue
            fallback = r.fb
            if to_gs:
                found = r
                break
            if failed == 0:
                s, d = r.mask >> src & 1, r.mask >> dst & 1
                if not s and not d:
                    continue
                if s and d:
                    found = r
                break
            if r.mask >> dst & 1:
                found = r
                break
        if found is not None:
            if to_gs:
                return found.gs[0] * 256 + found.gs[1], shift
            return key[1] * 256 + key[0], 0
        failed += 1
        if failed == 12:
            return 0, 0
        key = fallback
        if failed >= 7 and key[1] >= failed - 6:
            key = (key[0], key[1] - (failed - 6))


def gs_of(sound, model):
    return translate(sound, model, GS)[0]


# ---- The lists.
def list_lines(model):
    pairs = {}
    for r in rows:
        if r.mask >> model & 1 and r.key not in pairs:
            pairs[r.key] = r
    groups = []
    for name, classes in GROUPS[model]:
        if name == "Drumkits":
            groups.append((name, []))
            continue
        members = [r for r in pairs.values() if r.cls in classes]
        members.sort(key=lambda r: (classes.index(r.cls), r.bank, r.program))
        groups.append((name, members))
    return groups


problems = []
lists = {}
for m in LIST_MODELS:
    groups = list_lines(m)
    starts = GROUP_STARTS[m]
    lines = []
    for g, (name, members) in enumerate(groups):
        size = starts[g + 1] - starts[g]
        if name == "Drumkits":
            assert size == KITS[m]
            continue
        if len(members) != size:
            problems.append("model %d group %s holds %d sounds, not %d" % (m, name, len(members), size))
    lists[m] = groups

# ---- Checks.
def check(cond, text):
    if not cond:
        problems.append(text)


keys = Counter(r.key for r in rows)
check(len(rows) == 411, "rows %d" % len(rows))
check(Counter(r.bank for r in rows) == Counter(BANK_ROWS), "rows per bank %s" % Counter(r.bank for r in rows))
check({k: n for k, n in keys.items() if n > 1} == {(3, 1): 2, (13, 7): 3, (26, 1): 2, (27, 1): 2, (40, 1): 2,
                                                   (41, 1): 2, (42, 1): 2, (46, 1): 2, (72, 1): 2, (113, 0): 2,
                                                   (119, 0): 2}, "shared pairs")
check(sum(1 for r in rows if r.fb == r.key) == 53, "self fallbacks %d" % sum(1 for r in rows if r.fb == r.key))
check(set(r.mask for r in rows) == {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 24, 32, 36, 40, 44, 45, 46, 47, 48, 49,
                                    55, 56, 57, 60, 61, 62, 63}, "masks %s" % sorted(set(r.mask for r in rows)))
check(sum(1 for r in rows if r.mask == 63) == 52, "mask 63 on %d" % sum(1 for r in rows if r.mask == 63))
check(Counter(r.gs[0] for r in rows) == Counter({0: 308, 8: 70, 1: 18, 16: 4, 32: 4, 24: 3, 18: 2, 2: 1, 5: 1}),
      "GS banks %s" % Counter(r.gs[0] for r in rows))
for r in rows:
    check(r.fb in keys, "fallback of %s" % (r.key,))
    check(r.bank <= 3 or r.mask & 7 == 0, "older model on bank %d: %s" % (r.bank, r.key))
    check(r.fb == r.key or r.fb not in {x.key for x in rows if x.mask == 1} or r in fixed.values(),
          "fallback to an oldest-only sound %s" % (r.key,))
    check(r.gs[0] == 0 or r.gs[1] in VAR[r.gs[0]] or r.gs[0] == 18, "GS %s unknown" % (r.gs,))
for p in NO_ROWS:
    check(not any(r.program == p for r in rows), "program %d has rows" % p)
for p in NO_BANK0:
    check((p, 0) not in keys, "program %d has bank 0" % p)
# The fixed examples.
EXAMPLES = [(0, 6, 1, 4), (0, 259, 2, 258), (0, 259, GS, 2), (5, 95, 3, 0), (5, 95, GS, 0), (0, 289, 1, 0),
            (0, 35, 1, 33), (5, 1921, 3, 1920), (5, 1921, GS, 18), (3, 1920, 2, 88), (5, 6, GS, 8 * 256 + 5),
            (3, 16, GS, 6), (1, 0, 5, 0)]
for src, sound, dst, want in EXAMPLES:
    got = translate(sound, src, dst)[0]
    check(got == want, "example %d from %d to %d gives %d, not %d" % (sound, src, dst, got, want))


def row_in(sound, model):
    """The row that names a sound on a model, as the translation finds it."""
    key = (sound & 255, sound // 256)
    return next((x for x in rows if x.key == key and x.mask >> model & 1), None)


def group_of(cls, model):
    """The group of a model's list that holds the sounds of a class (None: the list has none)."""
    return next((name for name, classes in GROUPS[model] if cls in classes), None)


def line_sounds(m):
    return [(r, r.bank * 256 + r.program) for name, members in lists[m] for r in members]


# Known: 35/0 falls back on 33/1, which falls back on 35/0; only the bank lowering of the
# seventh pass leaves the loop, at 33/0 (a banjo), on the KN1000.
EXCEPTIONS = {(35, 0, 1)}
for m in LIST_MODELS:
    for r, sound in line_sounds(m):
        check(translate(sound, m, m)[0] == sound, "model %d: %s is not itself" % (m, r.key))
        gs = gs_of(sound, m)
        check(gs % 256 != 0 or r.cls in 'PH', "model %d: %s (%s) is GS program 0" % (m, r.key, r.cls))
        if r.cls == 'B':
            check(32 <= gs % 256 <= 39, "model %d: bass %s is GS %d" % (m, r.key, gs))
        for d in LIST_MODELS:
            if d == m:
                continue
            out = translate(sound, m, d)[0]
            names = {x.bank * 256 + x.program for x, _ in line_sounds(d)}
            check(out in names, "%s of %d into %d gives %d, which %d does not name" % (r.key, m, d, out, d))
            same_row = next((x for x in rows if x.key == r.key and x.mask >> m & 1), None)
            if same_row is not None and same_row.mask >> d & 1 and next(
                    (x for x in rows if x.key == r.key and (x.mask >> m & 1 or x.mask >> d & 1)), None) is same_row:
                check(out == sound, "%s of %d into %d moves to %d" % (r.key, m, d, out))
            if (r.program, r.bank, d) in EXCEPTIONS:
                continue
            check(group_of(row_in(out, d).cls, d) == group_of(r.cls, d) or group_of(r.cls, d) is None,
                  "%s of %d (%s) into %d gives %d (%s)" % (r.key, m, r.cls, d, out, row_in(out, d).cls))


# ---- GS to KN3000.
def gs_to_kn3000():
    table = {}
    kn3000 = [r for r in rows if r.mask >> 3 & 1 and r.key != (35, 0)]
    rank = lambda r: (r.pattern != ALL4, not r.anchor, -len(r.pattern), r.bank, r.program)
    for gsbank in sorted({r.gs[0] for r in kn3000}):
        for program in range(128):
            if gsbank != 0 and program in (16, 17, 18, 47):
                continue
            options = [r for r in kn3000 if r.gs == (gsbank, program)]
            if program in (16, 17, 18) and gsbank == 0:
                options = [r for r in options if r.program in (16, 17, 18)]
            elif program == 47 and gsbank == 0:
                options = [r for r in options if r.program == 126]
            else:
                # A GS sound that keeps its octave on the way into the KN models must not land
                # on a sound that the GS form plays an octave up: the harpsichord of 16/0 gives
                # way to a harpsichord of a GS variation.
                options = [r for r in options if r.program not in OCTAVE]
                if not options and gsbank == 0:
                    options = [r for r in kn3000 if r.gs[1] == program and r.program not in OCTAVE]
            if options:
                table[(gsbank, program)] = min(options, key=rank)
            elif gsbank == 0:
                problems.append("GS program %d has no KN3000 sound" % program)
    return table


G2K = gs_to_kn3000()
for (gsbank, program), r in G2K.items():
    sound = r.bank * 256 + r.program
    for d in LIST_MODELS:
        out = translate(sound, 3, d)[0]
        home, shift = translate(out, d, GS)
        check(group_of(row_in(out, d).cls, d) == group_of(r.cls, d) or group_of(r.cls, d) is None,
              "GS %d/%d through KN3000 %s into %d gives %d of another group" % (gsbank, program, r.key, d, out))
        # The octave: what the way in moves the notes by, the way home moves them back.
        transposition = -12 if program in (16, 17, 18, 47) else 12 if (program, gsbank) == (24, 24) else 0
        check(transposition + shift == 0, "GS %d/%d through KN3000 %s into %d comes home %d semitones off"
              % (gsbank, program, r.key, d, transposition + shift))

if problems:
    print("\n".join(problems[:60]))
    print(len(problems), "problems")
    sys.exit(1)

# ---- Write.
def write_table():
    path = os.path.join(ROOT, 'src/makers/technics/kn_sound_table.cpp')
    text = open(path).read()
    cells = ["{%d, %d, %d, %d, %d, %d}" % (r.program, r.bank, r.mask, r.fb[0], r.fb[1], r.gs[0] * 128 + r.gs[1] + 1)
             for r in rows] + ["{999, 999, 999, 999, 999, 999}"]
    body, line = [], "   "
    for c in cells:
        piece = " " + c + ","
        if len(line) + len(piece) > 116:
            body.append(line)
            line = "   "
        line += piece
    body.append(line)
    start = text.index("TechnicsSoundTable = {{\n") + len("TechnicsSoundTable = {{\n")
    end = text.index("}};", start)
    text = text[:start] + "\n".join(body) + "\n" + text[end:]
    open(path, 'w').write(text)


def write_lists():
    for m in LIST_MODELS:
        path = os.path.join(ROOT, 'data/inittech/Rom_%d000.SND' % m)
        old = open(path, 'rb').read().split(b'\r\n')
        if old and old[-1] == b'':
            old.pop()
        out = []
        for g, (name, members) in enumerate(lists[m]):
            if name == "Drumkits":
                out += ["%03d-000 Drumkits %d" % (240 + k, k + 1) for k in range(KITS[m])]
                continue
            out += ["%03d-%03d %s %d" % (r.program, r.bank, name, i + 1) for i, r in enumerate(members)]
        # The memory groups keep their placeholder lines; the KN2000 and KN3000 list their drum
        # kits after them.
        memory = [l.decode('latin-1') for l in old if re.match(rb'^1[2-9][0-9]-000 +$', l)]
        kits = ["%03d-000 Drumkits %d" % (240 + k, k + 1) for k in range(KITS[m])]
        if m in (2, 3):
            out += memory + kits
        elif m == 5:
            out += kits + memory
        else:
            out += memory
        assert len(out) == len(old), (m, len(out), len(old))
        open(path, 'wb').write(("\r\n".join(out) + "\r\n").encode('latin-1'))


def write_gs_map():
    path = os.path.join(ROOT, 'data/system/ws2sound.snd')
    data = open(path, 'rb').read()
    head = b"***GsToKn3000Prgs***\r\n"
    at = data.index(head) + len(head)
    end = data.index(b"255;0;0;0\r\n", at)
    lines = ["%d;%d;%d;%d" % (program + 1, gsbank, r.program, r.bank << 4)
             for (gsbank, program), r in sorted(G2K.items(), key=lambda kv: (kv[0][1], kv[0][0]))]
    data = data[:at] + ("\r\n".join(lines) + "\r\n").encode() + data[end:]
    open(path, 'wb').write(data)


write_table()
write_lists()
write_gs_map()
print("rows", len(rows), "anchors", len(anchors), "GS rows", len(G2K))
for m in LIST_MODELS:
    print("model", m, sum(len(x) for _, x in lists[m]), "sounds")
