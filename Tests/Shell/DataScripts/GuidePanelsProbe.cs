using System;
using System.Collections;
using KorvaEngine;

// A level script that shows guide step content on a text panel and a picture
// panel built at run time: a text replaces its keyed text, a missing first
// picture hides its holder and extra object, a picture that is missing or no
// texture leaves the widget without one but shows the caption, and a press
// without a done callback does nothing.
public class GuidePanelsProbe : MonoBehaviour
{
    static GameObject Child(GameObject parent, string name)
    {
        GameObject child = new GameObject(name);
        child.transform.parent = parent.transform;
        return child;
    }

    static string State(GuidePicturePanel panel)
    {
        Texture first = panel.firstPictureWidget.GetTexture();
        return "label " + panel.label.GetText() + " | first " + (first != null ? first.name : "none") + " holder " +
               panel.firstPictureWidget.transform.parent.gameObject.activeSelf + " caption " + panel.firstCaptionLabel.Text +
               " extra " + panel.firstExtra.activeSelf + " | second holder " + panel.secondPictureWidget.transform.parent.gameObject.activeSelf +
               " extra " + panel.secondExtra.activeSelf;
    }

    static GuideStepContent Content(string key, string text, string first, string caption)
    {
        GuideStepContent content = new GuideStepContent();
        content.textKey = key;
        content.text = text;
        content.firstPicture = first;
        content.firstCaption = caption;
        return content;
    }

    IEnumerator Start()
    {
        GameConfig config = GameConfig.Instance;
        yield return null;
        GameObject textObject = new GameObject("TextPanel");
        GuideTextPanel textPanel = textObject.AddComponent<GuideTextPanel>();
        textPanel.label = Child(textObject, "Label").AddComponent<GameTextLabel>();
        textPanel.Show(Content(ProtocolNames.TextKeys.ExitQuestion, "Tap the card", null, null));
        Console.WriteLine("GuidePanelsProbe: text panel " + textPanel.label.GetText() + " key " + textPanel.label.GetTextKey());
        textPanel.OnPressed();
        bool pressed = false;
        textPanel.SetDoneCallback(done => pressed = done);
        textPanel.OnPressed();
        Console.WriteLine("GuidePanelsProbe: pressed " + pressed);

        GameObject pictureObject = new GameObject("PicturePanel");
        GuidePicturePanel panel = pictureObject.AddComponent<GuidePicturePanel>();
        panel.label = Child(pictureObject, "Label").AddComponent<GameTextLabel>();
        panel.firstPictureWidget = Child(Child(pictureObject, "FirstHolder"), "First").AddComponent<UITextureWidget>();
        panel.secondPictureWidget = Child(Child(pictureObject, "SecondHolder"), "Second").AddComponent<UITextureWidget>();
        panel.firstCaptionLabel = Child(pictureObject, "FirstCaption").AddComponent<UITextWidget>();
        panel.secondCaptionLabel = Child(pictureObject, "SecondCaption").AddComponent<UITextWidget>();
        panel.firstExtra = Child(pictureObject, "FirstExtra");
        panel.secondExtra = Child(pictureObject, "SecondExtra");
        string[][] cases = { new[] { "atlas", "Atlas" }, new[] { "words", "Words" }, new[] { "missing", "Missing" }, new[] { null, "None" } };
        foreach (string[] c in cases)
        {
            panel.Show(Content(null, "shows " + c[1], c[0], c[1]));
            yield return null;
            Console.WriteLine("GuidePanelsProbe: " + (c[0] ?? "no picture") + ": " + State(panel));
        }
        Console.WriteLine("GuidePanelsProbe: done");
        Application.Quit();
    }
}
