"""The game server's share reward overview: the screen's two texts, four
reward entries (the fourth names an item) and the bonus entry, whose item
and count may be the none-marker. A scenario's "share" object replaces any
of the overview's members; its "refuse_from" (n) refuses the n-th overview
and every later one (code 0)."""


class ShareRewards:
    ROUTES = {"ShareOverview"}

    def __init__(self, protocol, scenario):
        self.s = protocol["Social"]
        self.none = protocol["Codes"]["NoneMarker"]
        self.scenario = dict(scenario or {})
        self.refuse_from = self.scenario.pop("refuse_from", None)
        self.asked = 0

    def handles(self, name):
        return name in self.ROUTES

    def overview(self):
        s = self.s
        self.asked += 1
        if self.refuse_from is not None and self.asked >= self.refuse_from:
            return {"code": 0, "msg": "no share rewards now"}
        rewards = [{s["NameMember"]: name, s["AmountMember"]: amount}
                   for name, amount in (("Coins", "500"), ("Gems", "20"), ("Energy", "5"))]
        rewards.append({s["ItemMember"]: "101", s["AmountMember"]: "1"})
        data = {
            s["TitleMember"]: "Share and earn",
            s["SubtitleMember"]: "Every share brings a reward",
            s["RewardsMember"]: rewards,
            s["BonusMember"]: [{s["NameMember"]: "Weekly bonus", s["ItemMember"]: "102", s["CountMember"]: "3"}],
        }
        data.update(self.scenario)
        return {"data": data}
