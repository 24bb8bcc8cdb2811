namespace KorvaEngine
{
    public class YieldInstruction
    {
    }

    // The coroutine scheduler reads the delay straight from the first field.
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float delaySeconds;

        public WaitForSeconds(float seconds)
        {
            delaySeconds = seconds;
        }
    }

    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }

    public sealed class WaitForEndOfFrame : YieldInstruction
    {
    }
}
