namespace KorvaBench
{
    public struct Link
    {
        public int weight;
        public Node target;
    }

    // A node of the graph the liveness walk runs over: a reference field, an
    // inline struct holding one, an array of structs and a string.
    public class Node
    {
        public Node next;
        public Link link;
        public Link[] links;
        public string label = "node";
    }

    public static class LivenessGraph
    {
        // `count` nodes in an array, each linked to its neighbours.
        public static Node[] Build(int count)
        {
            Node[] nodes = new Node[count];
            for (int i = 0; i < count; ++i)
                nodes[i] = new Node();
            for (int i = 0; i < count; ++i)
            {
                nodes[i].next = nodes[(i + 1) % count];
                nodes[i].link.target = nodes[(i + 7) % count];
                nodes[i].links = new Link[2];
                nodes[i].links[0].target = nodes[(i + 13) % count];
                nodes[i].links[1].target = nodes[(i + 29) % count];
            }
            return nodes;
        }
    }
}
