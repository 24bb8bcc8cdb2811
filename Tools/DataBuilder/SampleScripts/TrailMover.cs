using KorvaEngine;

// Moves its object to the right, 0.4 units in each of its first four
// frames, then holds it still: a trail renderer on the object leaves a
// ribbon over the 1.6 units it travelled.
public class TrailMover : MonoBehaviour
{
    const int kSteps = 4;
    const float kStep = 0.4f;

    Vector3 m_Start;
    int m_Steps;

    void Start()
    {
        m_Start = transform.position;
    }

    void Update()
    {
        if (m_Steps >= kSteps)
            return;
        ++m_Steps;
        transform.position = m_Start + new Vector3(kStep * m_Steps, 0f, 0f);
    }
}
