import java.io.FileWriter;
import java.io.IOException;
import java.io.File;

/**
 * The launcher's test class. Started as "TestJvm DIR" it writes jvmGood.txt
 * into DIR with the runtime's version, which the launcher checks against the
 * version range of its control file.
 */
public class TestJvm {
    public static void main(String[] args) throws IOException {
        String directory = args.length > 0 ? args[0] : ".";
        try (FileWriter out = new FileWriter(new File(directory, "jvmGood.txt"))) {
            out.write("java.vendor=" + System.getProperty("java.vendor") + "\n");
            out.write("java.version=" + System.getProperty("java.version") + "\n");
        }
    }
}
