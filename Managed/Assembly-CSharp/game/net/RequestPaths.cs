// The shared table of game-server request paths that screens and the player
// session pass to HttpRequester.Send; the texts are the protocol registry's
// (its Paths rows marked as entries 1 to 35, in that order here).
public static class RequestPaths
{
    public static readonly string RewardCenter = ProtocolNames.Paths.RewardCenter;
    public static readonly string RewardCenterClaim = ProtocolNames.Paths.RewardCenterClaim;
    public static readonly string EventBoard = ProtocolNames.Paths.EventBoard;
    public static readonly string TaskPoints = ProtocolNames.Paths.TaskPoints;
    public static readonly string TaskPointsClaim = ProtocolNames.Paths.TaskPointsClaim;
    public static readonly string Page = ProtocolNames.Paths.Page;
    public static readonly string SignIn = ProtocolNames.Paths.SignIn;
    public static readonly string Categories = ProtocolNames.Paths.Categories;
    public static readonly string Category = ProtocolNames.Paths.Category;
    public static readonly string TerritoryExit = ProtocolNames.Paths.TerritoryExit;
    public static readonly string FightMove10 = ProtocolNames.Paths.FightMove10;
    public static readonly string FightMode10 = ProtocolNames.Paths.FightMode10;
    public static readonly string RewardClaim = ProtocolNames.Paths.RewardClaim;
    public static readonly string RewardList = ProtocolNames.Paths.RewardList;
    public static readonly string FightMode11 = ProtocolNames.Paths.FightMode11;
    public static readonly string OpponentList = ProtocolNames.Paths.OpponentList;
    public static readonly string BattleRecords = ProtocolNames.Paths.BattleRecords;
    public static readonly string ChallengeList = ProtocolNames.Paths.ChallengeList;
    public static readonly string ChallengeBuy = ProtocolNames.Paths.ChallengeBuy;
    public static readonly string LineupActivate = ProtocolNames.Paths.LineupActivate;
    public static readonly string LineupSelect = ProtocolNames.Paths.LineupSelect;
    public static readonly string LineupItemBuy = ProtocolNames.Paths.LineupItemBuy;
    public static readonly string LineupBuy = ProtocolNames.Paths.LineupBuy;
    public static readonly string CardOffer = ProtocolNames.Paths.CardOffer;
    public static readonly string SideBoard = ProtocolNames.Paths.SideBoard;
    public static readonly string Materials = ProtocolNames.Paths.Materials;
    public static readonly string MaterialUse = ProtocolNames.Paths.MaterialUse;
    public static readonly string CardGroups = ProtocolNames.Paths.CardGroups;
    public static readonly string StepStatus = ProtocolNames.Paths.StepStatus;
    public static readonly string SplitEntry = ProtocolNames.Paths.SplitEntry;
    public static readonly string GroupRename = ProtocolNames.Paths.GroupRename;
    public static readonly string RegionStatus = ProtocolNames.Paths.RegionStatus;
    public static readonly string RewardCollect = ProtocolNames.Paths.RewardCollect;
    public static readonly string SignInCalendar = ProtocolNames.Paths.SignInCalendar;
    public static readonly string Profile = ProtocolNames.Paths.Profile;
}
