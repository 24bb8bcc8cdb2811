"""The game server's inventory of one player, for the strengthen, evolve,
skill and sell routes: the player's gold and coins, cards and items, and the
templates they are read against (a strengthen fee is paid in coins). The scenario gives it under "inventory":

    {"gold": 1000,
     "cards": [{"card_id": ..., "template_id": ..., "level": 3, "exp": 40}, ...],
     "items": [{"item_id": ..., "template_id": ..., "level": 0, "exp": 0}, ...],
     "card_templates": {template id: {"exp": [cumulative experience by level],
                                      "material_exp": n, "sale": n, "max_level": n}},
     "item_templates": {template id: {"exp": [...], "material_exp": n, "sale": n}},
     "fee_per_exp": 5}

A target template with "fee_factor" (and card templates with "exp_factor",
in tenths) follows the strengthen screen's own figures instead, so the fee
the screen shows is the fee taken: each material gives its "material_exp"
plus its experience, raised by the group's bonus percentage and, for a
card, by its star factor; the fee is the gain x "fee_factor" / 10, in whole
tens.

The rules are the server's own and simple on purpose: a target gains the sum
of its materials' "material_exp" plus their own experience; its level is the
highest level whose threshold that experience reaches (never above the
template's "max_level", default the table's last level, which a card
template of "growth" kind 1 passes by the card's own optional count); the fee is
"fee_per_exp" x the gain / 10, in whole tens. The materials are used up.
A new card starts at level 0 with no experience, where each table starts.
Selling removes the pieces and adds their "sale" values; a sale naming a
piece that one of the player's lineups holds is refused whole (the lineup
would name a card or item the player no longer owns). The evolve
screen's routes: the options of a main card are the scenario's "options"
at its "cost"; an operation of kind 1 (strengthen) adds the materials'
experience to the main card (and raises its level as a strengthen does), of kind 2 (evolve) raises its evolution by one
(at most 5); both use the materials up, charge the cost and one of the
player's "stones", and take only a skill of the options (or "0"); a skill change stores the chosen skill as the card's
extra skill. An evolve follows the card's rule: the main card's template is of
"growth" kind 1 and has an "evolve_rule" (the materials' template, "_", their
count), the card stands at the template's "max_level" or above, below the
highest evolution, and the materials are exactly that many cards of that
template; otherwise it is refused and takes nothing. Every material and
sold piece the server was sent is kept in order under "materials" and "sold"
in inventory.json of the state folder, also for refused requests. A card
the player marked (the card mark request) carries the strengthen rules'
mark member (1) in its record, which the card list answers: it is no
material of a strengthen or an evolve, and such a request is refused whole
with the evolve screen's own text for it ("evolve.marked").
"""
import json
import os
import threading

import peerlib


def check_kept(path, doc):
    """Refuses a kept inventory.json whose members are not what save()
    writes: the pieces as lists of objects with their ids, the counts as
    whole numbers."""
    peerlib.check_shape(path, doc, {"gold": int, "coins": int, "stones": int, "materials": list, "sold": list, "cards": list,
                                    "items": list, "material_progress": dict}, required=("cards", "items"))
    for member, key in (("cards", "card_id"), ("items", "item_id")):
        for piece in doc[member]:
            if not isinstance(piece, dict) or not isinstance(piece.get(key), (str, int)) or \
                    "template_id" not in piece:
                raise peerlib.state_refusal(path, "not the layout this world keeps (%s holds a piece without "
                                                  "its %s and template)" % (member, key))
    return doc


class Refused(Exception):
    """A refused request: its reason for the record, and the key of the
    game's own text that tells the player (None: the route's general one)."""

    def __init__(self, reason, key=None):
        Exception.__init__(self, reason)
        self.key = key


class Inventory:
    def __init__(self, protocol, given, state_folder, restoring=False):
        self.protocol = protocol
        self.lock = threading.Lock()
        self.folder = state_folder or "."
        self.gold = int(given.get("gold", 0))
        # The coins the strengthen fees are paid in (the scenario's "coins",
        # else as many as its gold), the wallet's coins in the world.
        self.coins = int(given.get("coins", self.gold))
        self.cards = {c["card_id"]: dict(c) for c in given.get("cards", [])}
        self.items = {i["item_id"]: dict(i) for i in given.get("items", [])}
        self.card_order = [c["card_id"] for c in given.get("cards", [])]
        self.item_order = [i["item_id"] for i in given.get("items", [])]
        self.card_templates = given.get("card_templates", {})
        self.item_templates = given.get("item_templates", {})
        self.fee_per_exp = int(given.get("fee_per_exp", 5))
        self.options = [str(o) for o in given.get("options", [])]
        self.cost = int(given.get("cost", 0))
        self.stones = int(given.get("stones", 0))
        self.materials = []
        self.sold = []
        # The material screen's offers: each template's cost and maximum,
        # its progress kept per player (material_progress), and the steps a
        # use moves the progress by, by the template's star count.
        self.material_offers = [dict(o) for o in given.get("material_offers", [])]
        self.material_steps = {str(k): int(v) for k, v in given.get("material_steps", {}).items()}
        self.material_progress = {str(o["template_id"]): int(o.get("current", 0) or 0) for o in self.material_offers}
        # In the playable world the fees and sales go to the balance the
        # player's record shows under the currency member, the shop's gems
        # (game_shops.Shops): a wallet with spend_gems, credit_gems and
        # balance_members. Without one the inventory keeps its own gold.
        self.wallet = None
        # The lineups' check (cards, items) -> the ids of those a lineup
        # holds, when the world keeps the player's lineups.
        self.in_lineups = None
        # A state kept from an earlier run follows (restoring): restore() takes
        # it and writes it back, and until then its file stays as it is, so a
        # world killed in between keeps it.
        if not restoring:
            self.save()

    def balance(self):
        if self.wallet is not None:
            return int(self.wallet.balance_members()[self.protocol["Player"]["Currency"]])
        return self.gold

    def coin_balance(self):
        if self.wallet is not None:
            return int(self.wallet.balance("coins"))
        return self.coins

    def charge_coins(self, amount):
        """Takes a strengthen fee from the coins (checked before)."""
        if self.wallet is not None:
            if self.wallet.spend("coins", amount) is None:
                raise Refused("not enough coins", "shop.coins.short")
        else:
            self.coins -= amount

    def charge(self, amount):
        """Takes the amount (checked against balance() before)."""
        if self.wallet is not None:
            if self.wallet.spend_gems(amount) is None:
                raise Refused("not enough gold")
        else:
            self.gold -= amount

    def pay(self, amount):
        if self.wallet is not None:
            self.wallet.credit_gems(amount)
        else:
            self.gold += amount

    def add_cards(self, templates, levels=None):
        """New cards of these templates, under ids no card has: at level 0
        with no experience, or at the level `levels` gives by position
        (None: 0) with the experience its template's table starts that
        level at, a card played up to there."""
        rec = self.protocol["Records"]
        with self.lock:
            for at, template in enumerate(templates):
                number = len(self.card_order) + 1
                while "c%d" % number in self.cards:
                    number += 1
                card_id = "c%d" % number
                level = int(levels[at] or 0) if levels and at < len(levels) else 0
                table = self.card_templates.get(str(template), {}).get("exp", [0])
                level = max(0, min(level, len(table) - 1))
                self.cards[card_id] = {rec["CardId"]: card_id, rec["TemplateId"]: str(template), rec["Level"]: level,
                                       "exp": int(table[level]) if table else 0}
                self.card_order.append(card_id)
            self.save()

    def known_cards(self, templates):
        """The templates of these that a new card may take: those of the card
        table the inventory was given (every one without a table)."""
        if not self.card_templates:
            return list(templates)
        return [t for t in templates if str(t) in self.card_templates]

    def restore(self, record):
        """Takes up the state save() wrote in an earlier run."""
        self.gold = int(record.get("gold", self.gold))
        self.coins = int(record.get("coins", self.coins))
        self.stones = int(record.get("stones", self.stones))
        self.materials = list(record.get("materials", []))
        self.sold = list(record.get("sold", []))
        for template, current in (record.get("material_progress") or {}).items():
            if str(template) in self.material_progress:
                self.material_progress[str(template)] = int(current)
        self.cards = {c["card_id"]: dict(c) for c in record.get("cards", [])}
        self.items = {i["item_id"]: dict(i) for i in record.get("items", [])}
        self.card_order = [c["card_id"] for c in record.get("cards", [])]
        self.item_order = [i["item_id"] for i in record.get("items", [])]
        self.save()

    def save(self):
        # With a wallet the gold is the wallet's: no second figure is kept.
        record = {} if self.wallet is not None else {"gold": self.gold, "coins": self.coins}
        record.update({"stones": self.stones, "materials": self.materials, "sold": self.sold,
                       "material_progress": self.material_progress,
                        "cards": [self.cards[k] for k in self.card_order if k in self.cards],
                  "items": [self.items[k] for k in self.item_order if k in self.items]})
        peerlib.write_atomic(os.path.join(self.folder, "inventory.json"), json.dumps(record) + "\n")

    def field(self, form, name):
        for k, v in form:
            if k == name:
                return v
        return None

    def card_list(self):
        with self.lock:
            return {self.protocol["Collections"]["StoreCards"]: [self.cards[k] for k in self.card_order if k in self.cards]}

    def item_list(self):
        with self.lock:
            return {self.protocol["Collections"]["StoreItems"]: [self.items[k] for k in self.item_order if k in self.items]}

    # The steps of the material offers, by star count, and the answer's
    # member of each.
    STEP_MEMBERS = (("3", "MaterialStep3"), ("4", "MaterialStep4"), ("other", "MaterialStepOther"))

    def material_step(self, template):
        """How far one use moves a material's progress: the step of its
        template's star count (3, 4, any other), at least 1."""
        stars = int(self.card_templates.get(str(template), {}).get("stars", 0) or 0)
        key = "3" if stars == 3 else "4" if stars == 4 else "other"
        return max(1, self.material_steps.get(key, 1))

    def material_list(self):
        """The material screen's answer: each offer with the player's kept
        progress, and the three steps."""
        c = self.protocol["Cards"]
        with self.lock:
            rows = [{c["MaterialTemplate"]: str(o["template_id"]), c["MaterialCost"]: str(o.get("cost", 0)),
                     c["MaterialCurrent"]: str(self.material_progress.get(str(o["template_id"]), 0)),
                     c["MaterialMaximum"]: str(o.get("maximum", 0))} for o in self.material_offers]
            answer = {c["MaterialList"]: rows}
            answer.update({c[name]: str(self.material_steps[key]) for key, name in self.STEP_MEMBERS
                           if key in self.material_steps})
            return answer

    def material_use(self, form):
        """A use of a material, as the material screen asks it: its template
        and its all switch (1 or 0). Either way the use is the amount the
        screen confirmed, one step of the template's star count (the last
        one stops at the maximum), paid at the material's cost in coins,
        and one card of its template is given. The answer says what was
        done: the progress now and the coins taken. A material at its
        maximum, an unknown one, a switch that is neither 1 nor 0 or a
        short balance is refused and changes nothing."""
        c = self.protocol["Cards"]
        template = str(self.field(form, c["MaterialTemplate"]) or "").strip()
        switch = str(self.field(form, c["MaterialAllField"]) or "0").strip()
        if switch not in ("0", "1"):
            raise Refused("the all switch %r is neither 1 nor 0" % switch)
        with self.lock:
            offer = next((o for o in self.material_offers if str(o["template_id"]) == template), None)
            if offer is None:
                raise Refused("no material %r" % template)
            current = self.material_progress.get(template, 0)
            maximum = int(offer.get("maximum", 0) or 0)
            if current >= maximum:
                raise Refused("material %s is at its maximum" % template)
            cost = int(offer.get("cost", 0) or 0)
            if self.coin_balance() < cost:
                raise Refused("not enough coins", "shop.coins.short")
            self.charge_coins(cost)
            self.material_progress[template] = min(maximum, current + self.material_step(template))
            self.save()
        self.add_cards([template])
        return {c["MaterialTemplate"]: template, c["MaterialCurrent"]: str(self.material_progress[template]),
                c["MaterialMaximum"]: str(maximum), c["MaterialCost"]: str(cost)}

    def album_owned(self, cards):
        """The album's ownership answer: the template ids of the player's
        cards (or items), each once, in the order first owned."""
        c = self.protocol["Cards"]
        with self.lock:
            pieces = [self.cards[k] for k in self.card_order if k in self.cards] if cards else \
                     [self.items[k] for k in self.item_order if k in self.items]
        ids = []
        for piece in pieces:
            template = str(piece.get("template_id"))
            if template not in ids:
                ids.append(template)
        return {c["AlbumCards"] if cards else c["AlbumItems"]: ids}

    @staticmethod
    def level_for(table, exp, top):
        level = 0
        for i, threshold in enumerate(table):
            if exp >= threshold and i <= top:
                level = i
        return level

    def lineup_held(self, cards, items):
        """The ids of these cards and items one of the player's lineups
        holds, when the world keeps the lineups. Asked before this
        inventory's lock is taken: the lineups take theirs first and then
        read the inventory."""
        return self.in_lineups(cards, items) if self.in_lineups is not None else []

    def set_marked(self, card_id, marked):
        """Marks one of the player's cards (or takes its mark off); a card
        the player does not own is refused."""
        member = self.protocol["Strengthen"]["MarkedMember"]
        with self.lock:
            card = self.cards.get(card_id)
            if card is None:
                raise Refused("no such card %r" % card_id)
            if marked:
                card[member] = 1
            else:
                card.pop(member, None)
            self.save()

    def refuse_marked(self, ids):
        """A marked card is kept out of every strengthen and evolve: the
        player marked it so that it is not used up. Asked under the lock,
        with the ids known to be the player's cards."""
        member = self.protocol["Strengthen"]["MarkedMember"]
        marked = [m for m in ids if int(self.cards[m].get(member, 0) or 0) != 0]
        if marked:
            raise Refused("marked: %s" % ",".join(marked), self.MARKED_KEY)

    @staticmethod
    def refuse_held(held):
        """A piece a lineup holds is neither sold nor used up: the lineup
        would name a card or item the player no longer owns."""
        if held:
            raise Refused("held by a lineup: %s" % ",".join(held))

    def level_cap(self, template, piece, table):
        """The highest level a piece of this template reaches: the template's
        "max_level" (default the table's last level), which a card template
        of "growth" kind 1 passes by the card's own optional count;
        never beyond the table."""
        top = int(template.get("max_level", len(table) - 1))
        if int(template.get("growth", 0)) == 1:
            top += int(piece.get(self.protocol["Records"]["OptionA"], 0) or 0)
        return min(top, len(table) - 1)

    def strengthen(self, form, card, apply, bonus=0):
        s = self.protocol["Strengthen"]
        materials_field = s["CardMaterialsField"] if card else s["ItemMaterialsField"]
        target_field = s["CardTargetField"] if card else s["ItemTargetField"]
        joined = self.field(form, materials_field) or ""
        target_id = self.field(form, target_field)
        ids = [m for m in joined.split(s["MaterialSeparator"]) if m] if joined else []
        owned = self.cards if card else self.items
        templates = self.card_templates if card else self.item_templates
        held = self.lineup_held(ids, []) if card else self.lineup_held([], ids)
        with self.lock:
            if apply:
                self.materials.append({"target": target_id, "materials": ids})
                self.save()
            if target_id not in owned:
                raise Refused("no such target %r" % target_id, "strengthen.no_target")
            if not ids:
                raise Refused("no materials", "strengthen.no_materials")
            if target_id in ids or len(set(ids)) != len(ids):
                raise Refused("a material is the target or named twice")
            for m in ids:
                if m not in owned:
                    raise Refused("no such material %r" % m)
            # A material a lineup holds stays, as it stays out of a sale.
            # The target may well be in a lineup.
            self.refuse_held(held)
            if card:
                self.refuse_marked(ids)
            target = owned[target_id]
            template = templates.get(target["template_id"], {})
            gain = 0
            for m in ids:
                piece = owned[m]
                worth = int(templates.get(piece["template_id"], {}).get("material_exp", 0)) + int(piece.get("exp", 0))
                if "fee_factor" in template:
                    # The game's own figures: the group's bonus percentage,
                    # then a card material's star factor in tenths.
                    worth = worth * (100 + max(0, bonus)) // 100
                    if card:
                        worth = worth * int(templates.get(piece["template_id"], {}).get("exp_factor", 10)) // 10
                gain += worth
            exp = int(target.get("exp", 0)) + gain
            table = template.get("exp", [0])
            top = self.level_cap(template, target, table)
            level = max(int(target["level"]), self.level_for(table, exp, top))
            if "fee_factor" in template:
                fee = gain * int(template["fee_factor"]) // 10 * 10
            else:
                fee = self.fee_per_exp * gain // 10 * 10
            if fee > self.coin_balance():
                raise Refused("not enough coins", "shop.coins.short")
            if apply:
                self.charge_coins(fee)
                target["exp"] = exp
                target["level"] = level
                for m in ids:
                    del owned[m]
                self.save()
        level_member = s["NewLevelMember"] if card else s["NewStageMember"]
        # The fee, in coins, under the player record's coins member.
        return {s["ExpMember"]: str(exp), level_member: str(level), self.protocol["Screens"]["Coins"]: str(fee)}

    def sell(self, form):
        f = self.protocol["Fields"]
        sep = f["SellSeparator"]
        cards = [c for c in (self.field(form, f["SellCards"]) or "").split(sep) if c]
        items = [i for i in (self.field(form, f["SellEquipment"]) or "").split(sep) if i]
        held = self.lineup_held(cards, items)
        with self.lock:
            self.sold.append({"cards": cards, "items": items})
            self.save()
            # Every check before anything goes: a card named twice would be
            # paid twice and its second removal would fail with the first
            # card gone and nothing paid.
            if len(set(cards)) != len(cards) or len(set(items)) != len(items):
                raise Refused("a card or item is named twice")
            for c in cards:
                if c not in self.cards:
                    raise Refused("no such card %r" % c)
            for i in items:
                if i not in self.items:
                    raise Refused("no such item %r" % i)
            self.refuse_held(held)
            total = sum(int(self.card_templates.get(self.cards[c]["template_id"], {}).get("sale", 0)) for c in cards)
            total += sum(int(self.item_templates.get(self.items[i]["template_id"], {}).get("sale", 0)) for i in items)
            for c in cards:
                del self.cards[c]
            for i in items:
                del self.items[i]
            self.pay(total)
            self.save()
            return {self.protocol["Player"]["Currency"]: str(self.balance())}

    def evolve_options(self, form):
        s = self.protocol["Strengthen"]
        main = self.field(form, s["MainCardField"])
        with self.lock:
            if main not in self.cards:
                raise Refused("no such card %r" % main)
            return {s["OptionsMember"]: self.options, s["CostMember"]: str(self.cost)}

    def operate(self, form):
        s = self.protocol["Strengthen"]
        main = self.field(form, s["MainCardField"])
        kind = self.field(form, s["KindField"])
        skill = self.field(form, s["SkillField"]) or "0"
        ids = [m for m in (self.field(form, s["MaterialsField"]) or "").split(s["EvolveSeparator"]) if m]
        held = self.lineup_held(ids, [])
        with self.lock:
            self.materials.append({"target": main, "kind": kind, "materials": ids})
            self.save()
            if main not in self.cards:
                raise Refused("no such card %r" % main, "evolve.need_main")
            if not ids or main in ids or len(set(ids)) != len(ids) or any(m not in self.cards for m in ids):
                raise Refused("the materials do not fit")
            self.refuse_held(held)
            self.refuse_marked(ids)
            if kind not in ("1", "2"):
                raise Refused("no such operation %r" % kind)
            # The skill is one of the options this server offered (or "0",
            # none): another would be stored on the card unchecked.
            if skill != "0" and skill not in self.options:
                raise Refused("the skill %r is none of the options" % skill)
            card = self.cards[main]
            if kind == "2":
                self.check_evolve(card, ids)
            if self.cost > self.balance():
                raise Refused("not enough gold", "world.gems.short")
            if self.stones < 1:
                raise Refused("no stone left")
            if kind == "1":
                card["exp"] = int(card.get("exp", 0)) + sum(
                    int(self.card_templates.get(self.cards[m]["template_id"], {}).get("material_exp", 0)) +
                    int(self.cards[m].get("exp", 0)) for m in ids)
                template = self.card_templates.get(card["template_id"], {})
                table = template.get("exp", [0])
                top = self.level_cap(template, card, table)
                card["level"] = max(int(card.get("level", 0)), self.level_for(table, card["exp"], top))
            else:
                card["evolution"] = int(card.get("evolution", 0)) + 1
            old_skill = str(card.get("extra_skill", "0"))
            card["extra_skill"] = int(skill)
            for m in ids:
                del self.cards[m]
            self.charge(self.cost)
            self.stones -= 1
            self.save()
            return {s["EvolutionMember"]: str(card.get("evolution", 0)), s["SkillAMember"]: old_skill,
                    s["SkillBMember"]: str(skill), s["SecondaryMember"]: str(self.stones), s["NoticeFlagMember"]: "0"}

    # The highest evolution a card reaches.
    MAX_EVOLUTION = 5
    # The refusal of a main card that cannot evolve (yet).
    NOT_READY_KEY = "evolve.not_ready"
    # The refusal of a marked card among the materials, the evolve screen's.
    MARKED_KEY = "evolve.marked"

    def check_evolve(self, card, ids):
        """An evolve's rule, checked before anything is spent: the main card
        is of growth kind 1, stands at its template's base cap ("max_level",
        the level the picker lists main cards from) or above and has not
        reached the highest evolution; its template's evolve rule (the
        material template, "_", the count) names the materials: exactly that
        many, each of that template (ownership is checked before)."""
        template = self.card_templates.get(str(card.get("template_id")), {})
        table = template.get("exp", [0])
        base_cap = int(template.get("max_level", len(table) - 1))
        if int(template.get("growth", 0) or 0) != 1:
            raise Refused("the card %r is of no growth kind that evolves" % card.get("card_id"), self.NOT_READY_KEY)
        if int(card.get("level", 0)) < base_cap:
            raise Refused("the card %r is below level %d" % (card.get("card_id"), base_cap), self.NOT_READY_KEY)
        if int(card.get("evolution", 0) or 0) >= self.MAX_EVOLUTION:
            raise Refused("the card %r is at its highest evolution" % card.get("card_id"), self.NOT_READY_KEY)
        rule = str(template.get("evolve_rule", "") or "").split("_")
        if len(rule) < 2 or not rule[0] or not rule[1].isdigit():
            raise Refused("the card %r has no evolve rule" % card.get("card_id"), self.NOT_READY_KEY)
        material, count = rule[0], int(rule[1])
        if len(ids) != count:
            raise Refused("%d materials where the rule names %d" % (len(ids), count), "evolve.wrong_count")
        wrong = [m for m in ids if str(self.cards[m].get("template_id")) != material]
        if wrong:
            raise Refused("not of the template %s the rule names: %s" % (material, ",".join(wrong)))

    def change_skill(self, form):
        s = self.protocol["Strengthen"]
        main = self.field(form, s["MainCardField"])
        skill = self.field(form, s["SkillField"]) or "0"
        with self.lock:
            if main not in self.cards:
                raise Refused("no such card %r" % main)
            # As for an operation, the skill is one of the options this
            # server offered (or "0", none).
            if skill != "0" and skill not in self.options:
                raise Refused("the skill %r is none of the options" % skill)
            card = self.cards[main]
            old_skill = str(card.get("extra_skill", "0"))
            card["extra_skill"] = int(skill)
            self.save()
            return {s["EvolutionMember"]: str(card.get("evolution", 0)), s["SkillAMember"]: old_skill, s["SkillBMember"]: str(skill)}
