// The shared table of game-server request paths that screens and the player
// session pass to HttpRequester.Send; the texts are the protocol registry's.
public static class RequestPaths
{
    public static readonly string CardGroups = ProtocolNames.Paths.CardGroups;
    public static readonly string Page = ProtocolNames.Paths.Page;
    public static readonly string RewardClaim = ProtocolNames.Paths.RewardClaim;
    public static readonly string RewardList = ProtocolNames.Paths.RewardList;
    public static readonly string RewardCollect = ProtocolNames.Paths.RewardCollect;
    public static readonly string StepStatus = ProtocolNames.Paths.StepStatus;
    public static readonly string FightMode10 = ProtocolNames.Paths.FightMode10;
    public static readonly string FightMode11 = ProtocolNames.Paths.FightMode11;
    public static readonly string Materials = ProtocolNames.Paths.Materials;
    public static readonly string MaterialUse = ProtocolNames.Paths.MaterialUse;
    public static readonly string LineupBuy = ProtocolNames.Paths.LineupBuy;
    public static readonly string GroupRename = ProtocolNames.Paths.GroupRename;
}
