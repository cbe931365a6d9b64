import java.io.File;
import java.io.FileWriter;
import java.io.IOException;

/**
 * The test class that the launcher runs on each JVM candidate as
 * "TestJvm DIR": it writes jvmGood.txt into DIR with the runtime's version,
 * which the launcher checks against its configured range.
 */
public class TestJvm {
    public static void main(String[] args) throws IOException {
        File directory = new File(args.length > 0 ? args[0] : ".");
        FileWriter out = new FileWriter(new File(directory, "jvmGood.txt"));
        try {
            out.write("java.version=" + System.getProperty("java.version")
                    + System.getProperty("line.separator"));
        } finally {
            out.close();
        }
    }
}
