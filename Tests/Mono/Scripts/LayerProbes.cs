using KorvaEngine;

namespace KorvaTests
{
    public static class LayerProbes
    {
        public static string Names()
        {
            return LayerMask.LayerToName(2) + "|" + LayerMask.LayerToName(31) + "|" + LayerMask.LayerToName(32) + "|"
                + LayerMask.LayerToName(-1) + "|" + LayerMask.NameToLayer("Water") + "|" + LayerMask.NameToLayer("water")
                + "|" + LayerMask.NameToLayer("No Such Layer");
        }
    }
}
